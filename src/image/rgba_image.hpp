#pragma once
// The one picture type of the native side: packed 8-bit RGBA, top row first, immutable once
// made and shared by reference count between the shot store, selections and workers.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kelpmoor_lib::image {

class RgbaImage;
using SharedImage = std::shared_ptr<const RgbaImage>;

namespace details {
SharedImage pooled_image(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);
}

class RgbaImage {
  public:
    // Takes pixels of exactly width × height × 4 bytes (a programming error otherwise).
    static SharedImage make(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    std::span<const uint8_t> pixels() const { return pixels_; }
    // Bytes of one row: width × 4.
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }

    RgbaImage(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);

  private:
    // The pool takes the buffer back from an image nobody holds any more.
    friend SharedImage details::pooled_image(uint32_t, uint32_t, std::vector<uint8_t>);
    std::vector<uint8_t> release_pixels() { return std::move(pixels_); }

    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> pixels_;
};

}  // namespace kelpmoor_lib::image
