// How long a file may be for the image its first bytes announce, so that a reader can refuse a
// huge file before it reads it whole.
#include <algorithm>
#include <cstring>

#include "image/decode.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image {
namespace {

// Chunks beside the image data (a colour profile, text, Exif) get this much room.
constexpr uint64_t kMetadataRoom = uint64_t{64} << 20;

uint32_t be32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Channels of a PNG colour type at a depth the format allows for it; 0 when it allows none.
unsigned png_channels(unsigned colour, unsigned depth) {
    const bool byte_depth = depth == 8 || depth == 16;
    switch (colour) {
        case 0:
            return byte_depth || depth == 1 || depth == 2 || depth == 4 ? 1 : 0;
        case 2:
            return byte_depth ? 3 : 0;
        case 3:
            return depth <= 8 && (depth & (depth - 1)) == 0 ? 1 : 0;
        case 4:
            return byte_depth ? 2 : 0;
        case 6:
            return byte_depth ? 4 : 0;
        default:
            return 0;
    }
}

// From IHDR: the rows as stored without compression, plus an eighth for the compressor's and
// the chunks' framing, plus the metadata room. 0 for a header no decoder accepts.
uint64_t longest_png(std::span<const uint8_t> head) {
    constexpr std::size_t kIhdr = 8 + 8;  // signature, then IHDR's length and type
    if (head.size() < kIhdr + 13 || be32(head, 8) != 13 || std::memcmp(&head[12], "IHDR", 4) != 0)
        return 0;
    const uint32_t width = be32(head, kIhdr);
    const uint32_t height = be32(head, kIhdr + 4);
    const unsigned channels = png_channels(head[kIhdr + 9], head[kIhdr + 8]);
    if (channels == 0 || head[kIhdr + 12] > 1 || !details::fits_decode_limit(width, height))
        return 0;
    const uint64_t row_bits = uint64_t{width} * channels * head[kIhdr + 8];
    // A filter byte a row; interlacing's seven passes add at most four bytes a row.
    const uint64_t stored = height * ((row_bits + 7) / 8 + 1) + 4 * uint64_t{height} + 14;
    return stored + stored / 8 + kMetadataRoom + kHeaderBytes;
}

}  // namespace

uint64_t longest_image_file(std::span<const uint8_t> head) {
    if (sniff_format(head) == ImageFormat::Png)
        return std::min(longest_png(head), kMaxImageFileBytes);
    return kMaxImageFileBytes;
}

}  // namespace kelpmoor_lib::image
