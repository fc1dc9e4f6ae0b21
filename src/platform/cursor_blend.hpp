#pragma once
// Drawing the mouse pointer into a captured frame. Screen grabs never contain it.

#include <cstddef>
#include <cstdint>

namespace kelpmoor_lib::platform {

// The pointer image: premultiplied ARGB, one u32 per pixel, rows packed.
struct CursorImage {
    const uint32_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Composites cursor over the B, G, R, X frame with its top-left corner at (left, top) in frame
// pixels; whatever lies outside the frame is clipped.
void draw_cursor(uint8_t* frame, std::size_t pitch, uint32_t frame_width, uint32_t frame_height,
                 const CursorImage& cursor, int64_t left, int64_t top);

}  // namespace kelpmoor_lib::platform
