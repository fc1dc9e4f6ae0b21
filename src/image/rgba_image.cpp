/*
 * Builds the shared picture around either a vector or an adopted array, and sets data_ and size_
 * so that readers see the same view of both.
 */
#include "image/rgba_image.hpp"

#include <stdexcept>

namespace kelpmoor_lib::image {

RgbaImage::RgbaImage(uint32_t width, uint32_t height, std::vector<uint8_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
    if (pixels_.size() != static_cast<std::size_t>(width) * height * 4)
        throw std::logic_error("RgbaImage: pixel buffer does not match width x height x 4");
    data_ = pixels_.data();
    size_ = pixels_.size();
}

// The array carries no length, so the caller must supply width × height × 4 bytes. data_ can read
// adopted_ because members are initialised in declaration order.
RgbaImage::RgbaImage(uint32_t width, uint32_t height, std::unique_ptr<uint8_t[]> pixels)
    : width_(width),
      height_(height),
      adopted_(std::move(pixels)),
      data_(adopted_.get()),
      size_(static_cast<std::size_t>(width) * height * 4) {
    if (!adopted_) throw std::logic_error("RgbaImage: no pixel buffer");
}

SharedImage RgbaImage::make(uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
    return std::make_shared<const RgbaImage>(width, height, std::move(pixels));
}

SharedImage details::adopt_pixels(uint32_t width, uint32_t height,
                                  std::unique_ptr<uint8_t[]> pixels) {
    // make_shared could not reach this private constructor; the friend function can.
    return SharedImage(new RgbaImage(width, height, std::move(pixels)));
}

}  // namespace kelpmoor_lib::image
