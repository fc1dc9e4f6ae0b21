/*
 * Copies the part of a shared image that lies under a rectangle into a new image, after cutting
 * the rectangle to the image's edges.
 */
#include "image/crop.hpp"

#include <algorithm>

#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image {

std::expected<SharedImage, ImageError> crop_image(const SharedImage& image,
                                                  geometry::PixelRect rect) {
    const uint32_t x = std::min(rect.x, image->width());
    const uint32_t y = std::min(rect.y, image->height());
    // x and y are already cut to the image, so these subtractions cannot wrap below zero. With
    // width 100, x 90 and a requested width of 30, w becomes 10.
    const uint32_t w = std::min(rect.width, image->width() - x);
    const uint32_t h = std::min(rect.height, image->height() - y);
    if (w == 0 || h == 0) return std::unexpected(ImageError::Graphics);

    auto pixels = details::allocate_pixels(w, h, /*zeroed=*/false);
    if (!pixels) return std::unexpected(ImageError::Graphics);

    const std::size_t src_stride = image->stride();
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    const uint8_t* src = image->pixels().data() + y * src_stride + static_cast<std::size_t>(x) * 4;
    // src moves by the full source stride while only w pixels are copied, which leaves the new
    // rows tightly packed.
    for (uint32_t row = 0; row < h; ++row, src += src_stride)
        pixels->insert(pixels->end(), src, src + row_bytes);  // capacity reserved: no realloc
    return RgbaImage::make(w, h, std::move(*pixels));
}

}  // namespace kelpmoor_lib::image
