#pragma once
// Cutting a pixel rectangle out of a shared image.

#include <cstdint>
#include <expected>

#include "image/image_error.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image {

// A rectangle in an image's own pixels.
struct PixelRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const PixelRect&) const = default;
};

// A new image of the part of `image` that `rect` covers: a rectangle reaching past the right or
// bottom edge is cut there. Graphics when nothing is left (a zero side, or a start at or beyond
// the edge). One row-wise copy; any thread.
std::expected<SharedImage, ImageError> crop_image(const SharedImage& image, PixelRect rect);

}  // namespace kelpmoor_lib::image
