/*
 * Finds a recording rectangle in a stream's pixels and copies that part out of its buffers.
 * stream_crop gives the crop for an agreed stream size; copy_crop then applies it to each buffer,
 * after checking that the buffer holds it. Neither keeps state between calls.
 */
#include "platform/wayland/pw_frames.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelpmoor_lib::platform::wayland {
namespace {

uint32_t scaled(uint32_t value, double scale) {
    return static_cast<uint32_t>(std::lround(static_cast<double>(value) * scale));
}

uint32_t even_side(uint32_t wanted, uint32_t room) {
    // Clearing the lowest bit rounds down to even: 501 becomes 500, and 1 becomes 0, which the
    // next line lifts to 2.
    const uint32_t side = std::min(wanted, room) & ~1u;
    return std::max<uint32_t>(side, 2);
}

}  // namespace

std::optional<geometry::PixelRect> stream_crop(geometry::PixelRect rect, uint32_t display_width,
                                               uint32_t display_height, uint32_t stream_width,
                                               uint32_t stream_height) {
    if (stream_width < 2 || stream_height < 2) return std::nullopt;
    const double sx = display_width ? static_cast<double>(stream_width) / display_width : 1.0;
    const double sy = display_height ? static_cast<double>(stream_height) / display_height : 1.0;
    // Stopping 2 short of the edge leaves even_side room for its least side. A 3840 wide display
    // sent at 1920 turns x 100 into 50 and width 1001 into 501, then 500.
    const uint32_t x = std::min(scaled(rect.x, sx), stream_width - 2);
    const uint32_t y = std::min(scaled(rect.y, sy), stream_height - 2);
    return geometry::PixelRect{x, y, even_side(scaled(rect.width, sx), stream_width - x),
                               even_side(scaled(rect.height, sy), stream_height - y)};
}

bool copy_crop(const uint8_t* src, std::size_t size, std::size_t stride, StreamPixels pixels,
               geometry::PixelRect crop, uint32_t width, uint32_t height, uint8_t* dst) {
    const std::size_t row = std::size_t{crop.width} * 4;
    const std::size_t first = std::size_t{crop.y} * stride + std::size_t{crop.x} * 4;
    // The last row needs no padding after it: 4 × 2 pixels at a stride of 32 take 32 + 16 = 48
    // bytes, not 64.
    if (crop.height == 0 || width == 0 || height == 0 || stride < row ||
        first + std::size_t{crop.height - 1} * stride + row > size)
        return false;
    const std::size_t out_row = std::size_t{width} * 4;
    const bool same = crop.width == width && crop.height == height;
    for (uint32_t r = 0; r < height; ++r) {
        // Nearest row, rounded down: 300 rows stretched to 600 use each twice. 64 bits keep the
        // product from overflowing.
        const uint32_t in_r = same ? r : static_cast<uint32_t>(uint64_t{r} * crop.height / height);
        const uint8_t* in = src + first + std::size_t{in_r} * stride;
        uint8_t* out = dst + std::size_t{r} * out_row;
        if (same && pixels == StreamPixels::Bgrx) {
            std::memcpy(out, in, row);
            continue;
        }
        for (uint32_t c = 0; c < width; ++c) {
            const std::size_t i =
                std::size_t{same ? c : static_cast<uint32_t>(uint64_t{c} * crop.width / width)} * 4;
            uint8_t* px = out + std::size_t{c} * 4;
            const bool swap = pixels == StreamPixels::Rgbx;
            px[0] = in[swap ? i + 2 : i];
            px[1] = in[i + 1];
            px[2] = in[swap ? i : i + 2];
            px[3] = 0xff;
        }
    }
    return true;
}

}  // namespace kelpmoor_lib::platform::wayland
