#pragma once
// Resampling the shared RGBA image.

#include <cstdint>
#include <expected>

#include "image/image_error.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image {

// A new image of exactly width × height pixels, resampled with Lanczos3, each channel on its
// own (no colour conversion, no premultiplication). Graphics for a side above 2^32 − 1, a zero
// side on either end, or a result that does not fit in memory. Any thread.
std::expected<SharedImage, ImageError> resize_image(const SharedImage& image, uint64_t width,
                                                    uint64_t height);

}  // namespace kelpmoor_lib::image
