#pragma once
// Shrinking the shared RGBA image by a whole factor, cheaply: for a first look at a shot, not
// for anything saved (resize.hpp is the exact resampler).

#include <cstdint>
#include <expected>

#include "image/image_error.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image {

// Each factor × factor block of pixels averaged into one (rounded to nearest, each channel on
// its own); the right and bottom blocks may be narrower, so the result is
// ceil(width / factor) × ceil(height / factor). Factor 1 hands the image back as it is.
// Graphics for factor 0 or when the result does not fit in memory. One pass over the source;
// any thread.
std::expected<SharedImage, ImageError> reduce_image(const SharedImage& image, uint32_t factor);

// Whether every pixel's alpha is 255.
bool is_opaque(const RgbaImage& image);

}  // namespace kelpmoor_lib::image
