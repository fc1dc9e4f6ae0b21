#pragma once
// One byte of luma per pixel, the form both engines read.

#include <cstdint>
#include <vector>

#include "image/rgba_image.hpp"

namespace kelpmoor_lib::ocr {

struct GreyImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width × height, top row first

    const uint8_t* row(uint32_t y) const { return pixels.data() + std::size_t{y} * width; }
};

// (299 R + 587 G + 114 B) / 1000 per pixel, truncated; alpha is ignored. One pass.
GreyImage to_grey(const image::RgbaImage& image);
GreyImage inverted(const GreyImage& grey);
// Mean luma, 0 for an empty image.
double mean_luma(const GreyImage& grey);
// The rows [top, top + height) as an image of their own.
GreyImage rows(const GreyImage& grey, uint32_t top, uint32_t height);

}  // namespace kelpmoor_lib::ocr
