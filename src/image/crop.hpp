#pragma once
// Cutting a pixel rectangle out of a shared image.

#include <cstdint>
#include <expected>

#include "geometry/pixel.hpp"
#include "image/image_error.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image {

// A new image of the part of `image` that `rect` covers: a rectangle reaching past the right or
// bottom edge is cut there. Graphics when nothing is left (a zero side, or a start at or beyond
// the edge). One row-wise copy; any thread.
std::expected<SharedImage, ImageError> crop_image(const SharedImage& image,
                                                  geometry::PixelRect rect);

}  // namespace kelpmoor_lib::image
