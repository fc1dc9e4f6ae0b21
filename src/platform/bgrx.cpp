#include "platform/bgrx.hpp"

#include <cstring>

namespace kelpmoor_lib::platform {

namespace {

// Loads and stores through memcpy keep the loop free of aliasing and alignment traps; the
// compiler turns the mask-and-shift body into vector code.
void convert_row(const uint8_t* src, uint8_t* dst, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) {
        uint32_t v;
        std::memcpy(&v, src + std::size_t{i} * 4, 4);  // little endian: 0xXXRRGGBB
        const uint32_t out = 0xFF000000u | (v & 0x0000FF00u) | ((v >> 16) & 0xFFu) |
                             ((v & 0xFFu) << 16);  // 0xAABBGGRR, bytes R G B A
        std::memcpy(dst + std::size_t{i} * 4, &out, 4);
    }
}

}  // namespace

void bgrx_to_rgba(const uint8_t* src, std::size_t src_stride, uint32_t width, uint32_t height,
                  uint8_t* dst) {
    const std::size_t dst_stride = std::size_t{width} * 4;
    for (uint32_t row = 0; row < height; ++row)
        convert_row(src + row * src_stride, dst + row * dst_stride, width);
}

}  // namespace kelpmoor_lib::platform
