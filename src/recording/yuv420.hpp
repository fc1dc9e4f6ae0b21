#pragma once
// B, G, R, X frames to the encoder's 4:2:0 planes.

#include <cstdint>

namespace kelpmoor_lib::recording {

struct Yuv420Planes {
    uint8_t* y;
    int y_stride;
    uint8_t* u;
    int u_stride;
    uint8_t* v;
    int v_stride;
};

// Rows of B, G, R, X bytes from first_row, stride bytes apart (negative: the rows go upwards in
// memory) into BT.601 limited range (Y 16–235, U and V 16–240), each chroma sample the mean of
// its 2 × 2 pixels; an odd last column or row makes samples of its own pixels.
void bgrx_to_yuv420(const uint8_t* first_row, int stride, int width, int height,
                    const Yuv420Planes& out);

}  // namespace kelpmoor_lib::recording
