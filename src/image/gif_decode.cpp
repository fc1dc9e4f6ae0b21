// GIF through giflib's record loop (not DGifSlurp, which keeps every frame): the first image
// only, drawn onto the logical screen, transparent where the frame does not cover it.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/details/decoders.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image::details {
namespace {

struct Input {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;
};

// giflib's read callback: copies what is left, never more.
int read_input(GifFileType* gif, GifByteType* out, int wanted) {
    auto* in = static_cast<Input*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(wanted, 0)), in->bytes.size() - in->pos);
    std::memcpy(out, in->bytes.data() + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Reads the extension blocks of one record; remembers the transparent index of a graphic
// control block. False on a read error.
bool read_extension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
            transparent = gcb.TransparentColor;
    }
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// Rows of an interlaced frame arrive in four passes.
std::vector<uint32_t> row_order(uint32_t height, bool interlaced) {
    std::vector<uint32_t> order;
    order.reserve(height);
    if (!interlaced) {
        for (uint32_t y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    constexpr uint32_t kStart[] = {0, 4, 2, 1};
    constexpr uint32_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (uint32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

DecodeResult read_frame(GifFileType* gif, int transparent) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::unexpected(ImageError::Decoding);
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
        return std::unexpected(ImageError::Decoding);

    // The logical screen, grown to the frame where a writer got it wrong.
    const uint64_t width = std::max<uint64_t>(static_cast<uint64_t>(std::max(gif->SWidth, 0)),
                                              uint64_t(desc.Left) + uint64_t(desc.Width));
    const uint64_t height = std::max<uint64_t>(static_cast<uint64_t>(std::max(gif->SHeight, 0)),
                                               uint64_t(desc.Top) + uint64_t(desc.Height));
    auto pixels = PixelBuffer::allocate(width, height);
    if (!pixels) return std::unexpected(ImageError::Decoding);

    // The canvas is not cleared up front: each frame row writes its canvas row whole (the
    // margins beside the frame transparent), and the rows above and below the frame are
    // cleared once every frame row has arrived.
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    const std::size_t stride = pixels->stride();
    const std::size_t left = std::size_t(desc.Left) * 4;
    const std::size_t frame_bytes = std::size_t(desc.Width) * 4;
    for (uint32_t y : row_order(static_cast<uint32_t>(desc.Height), desc.Interlace)) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
            return std::unexpected(ImageError::Decoding);
        uint8_t* row = pixels->data() + (desc.Top + y) * stride;
        std::memset(row, 0, left);
        std::memset(row + left + frame_bytes, 0, stride - left - frame_bytes);
        uint8_t* out = row + left;
        for (GifPixelType index : line) {
            if (index == transparent) {
                std::memset(out, 0, 4);
            } else if (index < map->ColorCount) {
                const GifColorType& c = map->Colors[index];
                out[0] = c.Red;
                out[1] = c.Green;
                out[2] = c.Blue;
                out[3] = 255;
            } else {
                out[0] = out[1] = out[2] = 0;  // an index past the palette shows black
                out[3] = 255;
            }
            out += 4;
        }
    }
    const std::size_t top = std::size_t(desc.Top) * stride;
    const std::size_t bottom = (std::size_t(desc.Top) + std::size_t(desc.Height)) * stride;
    std::memset(pixels->data(), 0, top);
    std::memset(pixels->data() + bottom, 0, pixels->size() - bottom);
    return std::move(*pixels).image();
}

}  // namespace

DecodeResult decode_gif(std::span<const uint8_t> bytes) {
    Input input{bytes};
    int error = 0;
    GifHandle gif(DGifOpen(&input, read_input, &error));
    if (!gif) return std::unexpected(ImageError::Decoding);
    // The logical screen is only known from the header: refuse an impossible one at once.
    if (!fits_decode_limit(static_cast<uint64_t>(std::max(gif->SWidth, 1)),
                           static_cast<uint64_t>(std::max(gif->SHeight, 1))))
        return std::unexpected(ImageError::Decoding);

    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return std::unexpected(ImageError::Decoding);
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                return read_frame(gif.get(), transparent);
            case EXTENSION_RECORD_TYPE:
                if (!read_extension(gif.get(), transparent))
                    return std::unexpected(ImageError::Decoding);
                break;
            case TERMINATE_RECORD_TYPE:
            default:
                return std::unexpected(ImageError::Decoding);  // no image in the file
        }
    }
}

}  // namespace kelpmoor_lib::image::details
