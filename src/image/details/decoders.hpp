#pragma once
// One decoder per format, each fed bytes whose signature already matched. Every decoder checks
// the header's sides with fits_decode_limit before it allocates the pixel buffer.

#include <cstdint>
#include <expected>
#include <span>

#include "image/image_error.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image::details {

using DecodeResult = std::expected<SharedImage, ImageError>;

DecodeResult decode_png(std::span<const uint8_t> bytes);
DecodeResult decode_jpeg(std::span<const uint8_t> bytes);
DecodeResult decode_gif(std::span<const uint8_t> bytes);
DecodeResult decode_webp(std::span<const uint8_t> bytes);
DecodeResult decode_tiff(std::span<const uint8_t> bytes);
DecodeResult decode_bmp(std::span<const uint8_t> bytes);

}  // namespace kelpmoor_lib::image::details
