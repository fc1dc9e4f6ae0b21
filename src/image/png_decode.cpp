// PNG through libpng's simplified reader: it converts every colour type and depth to 8-bit
// straight RGBA (no alpha → 255) and keeps its longjmp inside libpng, so no C++ frame is
// ever jumped over.
#include <png.h>

#include <cstring>

#include "image/details/decoders.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image::details {
namespace {

// Frees what begin_read allocated, whatever happens after it.
struct PngImageGuard {
    png_image* image;
    ~PngImageGuard() { png_image_free(image); }
};

uint32_t be32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Deflate turns one byte into at most 1032 (a 258-byte match in two one-bit codes, four to a
// byte), so image data smaller than the rows' bytes / 1032 cannot hold the picture its header
// claims: a 68-byte file must not cost a 512 MiB buffer. Walks the chunks up to IEND; bits
// per pixel from IHDR (libpng has already checked it).
bool data_can_hold_rows(std::span<const uint8_t> bytes, uint32_t width, uint32_t height) {
    constexpr std::size_t kIhdrAt = 8 + 8;  // signature, IHDR's length and type
    if (bytes.size() < kIhdrAt + 13) return false;
    const unsigned depth = bytes[kIhdrAt + 8];
    const unsigned channels = [&] {
        switch (bytes[kIhdrAt + 9]) {
            case 2:
                return 3u;
            case 4:
                return 2u;
            case 6:
                return 4u;
            default:
                return 1u;  // grey, palette
        }
    }();
    uint64_t data = 0;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const uint64_t length = be32(bytes, at);
        if (std::memcmp(&bytes[at + 4], "IDAT", 4) == 0) data += length;
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) break;
        at += static_cast<std::size_t>(std::min<uint64_t>(length + 12, bytes.size()));
    }
    const uint64_t row_bits = uint64_t{width} * depth * channels;
    return row_bits / 8 * height <= data * 1032;
}

}  // namespace

DecodeResult decode_png(std::span<const uint8_t> bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    PngImageGuard guard{&image};
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::unexpected(ImageError::Decoding);
    if (!fits_decode_limit(image.width, image.height) ||
        !data_can_hold_rows(bytes, image.width, image.height))
        return std::unexpected(ImageError::Decoding);

    image.format = PNG_FORMAT_RGBA;
    // Without this, a 16-bit file lacking gAMA/sRGB is taken as linear light and comes out far
    // too bright; every other reader treats such files as sRGB.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    auto pixels = PixelBuffer::allocate(image.width, image.height);
    if (!pixels) return std::unexpected(ImageError::Decoding);
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    // libpng writes every row on success.
    if (!png_image_finish_read(&image, nullptr, pixels->data(), stride, nullptr))
        return std::unexpected(ImageError::Decoding);
    return std::move(*pixels).image();
}

}  // namespace kelpmoor_lib::image::details
