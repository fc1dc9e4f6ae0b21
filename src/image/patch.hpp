#pragma once
// An edited image rebuilt from the image it was edited on: a crop of that image with the boxes
// an edit changed written over it. The editor sends only those boxes, so an export carries a
// few megabytes instead of the whole picture.

#include <cstdint>
#include <expected>
#include <span>

#include "geometry/pixel.hpp"
#include "image/image_error.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image {

// How a box's pixels are laid out: 3 bytes (R, G, B; opaque) or 4 (straight R, G, B, A).
enum class PatchPixels : uint8_t { Rgb, Rgba };

// The `crop` of `base`, then each box of `boxes` (in the crop's own pixels, later boxes over
// earlier ones) taken from `pixels`: the boxes one after another, each row by row, top row
// first. Graphics when the crop leaves `base` or is empty, a box is empty or leaves the crop,
// or `pixels` is not exactly as long as the boxes need. Any thread.
std::expected<SharedImage, ImageError> patched_crop(const RgbaImage& base, geometry::PixelRect crop,
                                                    std::span<const geometry::PixelRect> boxes,
                                                    std::span<const uint8_t> pixels,
                                                    PatchPixels layout);

}  // namespace kelpmoor_lib::image
