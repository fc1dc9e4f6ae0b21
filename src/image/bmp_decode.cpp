// BMP, read by hand. gdk-pixbuf reads BMP too, but through a loader plug-in it finds at run time
// (libpixbufloader-bmp.so via loaders.cache), so what decodes would depend on the installed
// loader set, and this module would take on GObject for one format; no other Debian library
// reads BMP on its own. Covers what writers produce today:
// the core (12-byte) and info headers up to V5, 1/4/8-bit palettes, 16/24/32-bit pixels with
// BI_RGB or bit-field masks, bottom-up and top-down rows. RLE, embedded JPEG/PNG and
// anything else is refused. Every read is bounds-checked against the byte span.
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "image/details/decoders.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image::details {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;
constexpr std::size_t kFileHeader = 14;

uint16_t u16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t u32(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int32_t i32(std::span<const uint8_t> b, std::size_t at) { return static_cast<int32_t>(u32(b, at)); }

// One channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;  // largest value after the shift; 0 for an absent channel

    static std::optional<Channel> from_mask(uint32_t mask) {
        Channel c;
        if (mask == 0) return c;
        c.mask = mask;
        c.shift = std::countr_zero(mask);
        const uint32_t bits = mask >> c.shift;
        if ((bits & (bits + 1)) != 0) return std::nullopt;  // not one contiguous run
        c.max = bits;
        return c;
    }
    uint8_t get(uint32_t pixel, uint8_t absent) const {
        if (max == 0) return absent;
        const uint64_t v = (pixel & mask) >> shift;
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    bool top_down = false;
    uint16_t bpp = 0;
    uint32_t compression = kBiRgb;
    uint32_t colors_used = 0;
    std::size_t palette_at = 0;
    std::size_t palette_entry = 4;    // bytes per palette entry (3 in core headers)
    std::array<uint32_t, 4> masks{};  // R, G, B, A
    bool has_masks = false;
};

std::optional<Header> read_header(std::span<const uint8_t> b) {
    if (b.size() < kFileHeader + 4) return std::nullopt;
    const uint32_t size = u32(b, kFileHeader);
    Header h;
    if (size == 12) {
        if (b.size() < kFileHeader + 12) return std::nullopt;
        h.width = u16(b, kFileHeader + 4);
        h.height = u16(b, kFileHeader + 6);
        if (u16(b, kFileHeader + 8) != 1) return std::nullopt;
        h.bpp = u16(b, kFileHeader + 10);
        h.palette_entry = 3;
        h.palette_at = kFileHeader + 12;
        return h;
    }
    if (size != 40 && size != 52 && size != 56 && size != 108 && size != 124) return std::nullopt;
    if (b.size() < kFileHeader + size) return std::nullopt;
    const int32_t width = i32(b, kFileHeader + 4);
    const int32_t height = i32(b, kFileHeader + 8);
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min())
        return std::nullopt;
    h.width = static_cast<uint32_t>(width);
    h.top_down = height < 0;
    h.height = static_cast<uint32_t>(height < 0 ? -height : height);
    if (u16(b, kFileHeader + 12) != 1) return std::nullopt;
    h.bpp = u16(b, kFileHeader + 14);
    h.compression = u32(b, kFileHeader + 16);
    h.colors_used = u32(b, kFileHeader + 32);
    std::size_t after = kFileHeader + size;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        const std::size_t count = h.compression == kBiAlphaBitfields ? 4 : 3;
        std::size_t at = kFileHeader + 40;
        if (size == 40) {  // the masks follow the header
            if (b.size() < after + count * 4) return std::nullopt;
            after += count * 4;
        } else if (size < 40 + count * 4) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < count; ++i) h.masks[i] = u32(b, at + i * 4);
        // Larger headers always carry an alpha mask.
        if (count == 3 && size >= 56) h.masks[3] = u32(b, at + 12);
        h.has_masks = true;
    } else if (h.compression != kBiRgb) {
        return std::nullopt;
    }
    h.palette_at = after;
    return h;
}

// For 32-bit pixels whose channels are whole bytes: the byte of each channel within a pixel
// (-1 for an absent one), so rows are moved bytewise instead of masked and scaled per pixel.
std::optional<std::array<int, 4>> byte_lanes(const std::array<Channel, 4>& channels) {
    std::array<int, 4> lanes{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Channel& c = channels[i];
        if (c.max == 0) {
            lanes[i] = -1;
        } else if (c.max == 0xFF && c.shift % 8 == 0) {
            lanes[i] = c.shift / 8;
        } else {
            return std::nullopt;
        }
    }
    return lanes;
}

void copy_row(const uint8_t* in, uint8_t* out, uint32_t width, const std::array<int, 4>& lanes) {
    if (lanes == std::array<int, 4>{0, 1, 2, 3}) {  // already RGBA, as the editor sends it
        std::memcpy(out, in, std::size_t(width) * 4);
        return;
    }
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        for (std::size_t i = 0; i < 3; ++i) out[i] = lanes[i] < 0 ? 0 : in[lanes[i]];
        out[3] = lanes[3] < 0 ? 255 : in[lanes[3]];
    }
}

// 24-bit rows are B, G, R: the editor's opaque exports, in a loop of their own rather than
// through the per-pixel choice of format.
void copy_bgr_row(const uint8_t* in, uint8_t* out, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, in += 3, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    }
}

}  // namespace

DecodeResult decode_bmp(std::span<const uint8_t> b) {
    const auto header = read_header(b);
    if (!header) return std::unexpected(ImageError::Decoding);
    const Header& h = *header;
    if (!fits_decode_limit(h.width, h.height)) return std::unexpected(ImageError::Decoding);

    const bool palette = h.bpp == 1 || h.bpp == 4 || h.bpp == 8;
    if (!palette && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        return std::unexpected(ImageError::Decoding);
    if (h.has_masks && h.bpp != 16 && h.bpp != 32) return std::unexpected(ImageError::Decoding);

    // Pixel masks; BI_RGB has fixed layouts and no alpha.
    std::array<uint32_t, 4> masks = h.masks;
    if (!h.has_masks) {
        if (h.bpp == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
        if (h.bpp == 32) masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    }
    std::array<Channel, 4> channels;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = Channel::from_mask(masks[i]);
        if (!c) return std::unexpected(ImageError::Decoding);
        channels[i] = *c;
    }

    std::array<std::array<uint8_t, 3>, 256> colors{};
    if (palette) {
        const uint32_t max_colors = 1u << h.bpp;
        const uint32_t count =
            h.colors_used == 0 || h.colors_used > max_colors ? max_colors : h.colors_used;
        if (h.palette_at + uint64_t(count) * h.palette_entry > b.size())
            return std::unexpected(ImageError::Decoding);
        for (uint32_t i = 0; i < count; ++i) {
            const std::size_t at = h.palette_at + i * h.palette_entry;
            colors[i] = {b[at + 2], b[at + 1], b[at]};  // stored B, G, R
        }
    }

    const uint32_t offset = u32(b, 10);
    const uint64_t row_bytes = (uint64_t(h.width) * h.bpp + 7) / 8;
    const uint64_t stride = (uint64_t(h.width) * h.bpp + 31) / 32 * 4;
    // The last row may lack its padding; every pixel must be there.
    if (offset < h.palette_at || offset > b.size() ||
        stride * (h.height - 1) + row_bytes > b.size() - offset)
        return std::unexpected(ImageError::Decoding);

    auto pixels = PixelBuffer::allocate(h.width, h.height);
    if (!pixels) return std::unexpected(ImageError::Decoding);
    const std::size_t out_stride = std::size_t(h.width) * 4;
    const auto lanes = h.bpp == 32 ? byte_lanes(channels) : std::nullopt;
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint32_t src_row = h.top_down ? y : h.height - 1 - y;
        const uint8_t* in = b.data() + offset + src_row * stride;
        uint8_t* out = pixels->data() + y * out_stride;
        if (lanes) {
            copy_row(in, out, h.width, *lanes);
            continue;
        }
        if (h.bpp == 24) {
            copy_bgr_row(in, out, h.width);
            continue;
        }
        for (uint32_t x = 0; x < h.width; ++x, out += 4) {
            if (palette) {
                const std::size_t bit = std::size_t(x) * h.bpp;
                const unsigned index = (in[bit / 8] >> (8 - h.bpp - bit % 8)) & ((1u << h.bpp) - 1);
                out[0] = colors[index][0];
                out[1] = colors[index][1];
                out[2] = colors[index][2];
                out[3] = 255;
            } else {
                const uint8_t* p = in + std::size_t(x) * (h.bpp / 8);
                const uint32_t v = h.bpp == 16 ? uint32_t(p[0] | p[1] << 8)
                                               : uint32_t(p[0]) | uint32_t(p[1]) << 8 |
                                                     uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                out[0] = channels[0].get(v, 0);
                out[1] = channels[1].get(v, 0);
                out[2] = channels[2].get(v, 0);
                out[3] = channels[3].get(v, 255);
            }
        }
    }
    return std::move(*pixels).image();
}

}  // namespace kelpmoor_lib::image::details
