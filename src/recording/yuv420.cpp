#include "recording/yuv420.hpp"

#include <libyuv/convert_from_argb.h>

namespace kelpmoor_lib::recording {

void bgrx_to_yuv420(const uint8_t* first_row, int stride, int width, int height,
                    const Yuv420Planes& out) {
    // libyuv's ARGB is little-endian: B, G, R, A in memory, as the frames come; its I420 is
    // BT.601 limited range. X is never read.
    libyuv::ARGBToI420(first_row, stride, out.y, out.y_stride, out.u, out.u_stride, out.v,
                       out.v_stride, width, height);
}

}  // namespace kelpmoor_lib::recording
