/*
 * Clips the pointer image to the frame, then blends what is left into the frame in place, channel
 * by channel.
 */
#include "platform/cursor_blend.hpp"

#include <algorithm>

namespace kelpmoor_lib::platform {

void draw_cursor(uint8_t* frame, std::size_t pitch, uint32_t frame_width, uint32_t frame_height,
                 const CursorImage& cursor, int64_t left, int64_t top) {
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(left + cursor.width, frame_width);
    const int64_t y1 = std::min<int64_t>(top + cursor.height, frame_height);
    for (int64_t y = y0; y < y1; ++y) {
        // Subtracting top and left turns frame coordinates into image ones: with top = -3 the
        // first drawn row is image row 3.
        const uint32_t* src = cursor.pixels + (y - top) * cursor.width;
        uint8_t* row = frame + static_cast<std::size_t>(y) * pitch;
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t p = src[x - left];
            const uint32_t inverse = 255 - (p >> 24);
            uint8_t* d = row + x * 4;
            // Premultiplied: colour + background × (1 − alpha).
            for (int c = 0; c < 3; ++c) {
                // Adding 127 rounds the division: background 200 with inverse 128 gives 25727 /
                // 255 = 100. The fourth byte stays untouched.
                const uint32_t s = (p >> (8 * c)) & 0xff;
                d[c] =
                    static_cast<uint8_t>(std::min<uint32_t>(255, s + (d[c] * inverse + 127) / 255));
            }
        }
    }
}

}  // namespace kelpmoor_lib::platform
