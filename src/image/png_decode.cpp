// PNG through libpng's simplified reader: it converts every colour type and depth to 8-bit
// straight RGBA (no alpha → 255) and keeps its longjmp inside libpng, so no C++ frame is
// ever jumped over.
#include <png.h>

#include <cstring>

#include "image/details/decoders.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image::details {
namespace {

// Frees what begin_read allocated, whatever happens after it.
struct PngImageGuard {
    png_image* image;
    ~PngImageGuard() { png_image_free(image); }
};

}  // namespace

DecodeResult decode_png(std::span<const uint8_t> bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    PngImageGuard guard{&image};
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::unexpected(ImageError::Decoding);
    if (!fits_decode_limit(image.width, image.height)) return std::unexpected(ImageError::Decoding);

    image.format = PNG_FORMAT_RGBA;
    // Without this, a 16-bit file lacking gAMA/sRGB is taken as linear light and comes out far
    // too bright; every other reader treats such files as sRGB.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    auto pixels = allocate_pixels(image.width, image.height);
    if (!pixels) return std::unexpected(ImageError::Decoding);
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, pixels->data(), stride, nullptr))
        return std::unexpected(ImageError::Decoding);
    return RgbaImage::make(image.width, image.height, std::move(*pixels));
}

}  // namespace kelpmoor_lib::image::details
