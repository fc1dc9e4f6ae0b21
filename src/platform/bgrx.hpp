#pragma once
// Screen bytes to the program's pixel format. X servers deliver 32-bit pixels as B, G, R, X with
// X = 0, which would read as fully transparent: every pixel becomes R, G, B, 255.

#include <cstddef>
#include <cstdint>

namespace kelpmoor_lib::platform {

// Converts width × height pixels; src rows are src_stride bytes apart, dst rows width × 4.
// The buffers must not overlap.
void bgrx_to_rgba(const uint8_t* src, std::size_t src_stride, uint32_t width, uint32_t height,
                  uint8_t* dst);

}  // namespace kelpmoor_lib::platform
