#pragma once
// Resampling the shared RGBA image.

#include <cstdint>
#include <expected>

#include "image/image_error.hpp"
#include "image/rgba_image.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::image {

// A new image of exactly width × height pixels, resampled with Lanczos3 (radius 3, stretched
// by the factor when shrinking, clamped to the edge), each channel on its own: no colour
// conversion, no premultiplication. Graphics for a zero side on either end, a result above the
// decode limit (512 MB, so no side above 2^32 − 1 either), or working memory that does not fit.
// Any thread; large results are worked in bands on bands, so a second band job on the same
// crew waits for this one.
std::expected<SharedImage, ImageError> resize_image(const SharedImage& image, uint64_t width,
                                                    uint64_t height, threads::Bands& bands);

}  // namespace kelpmoor_lib::image
