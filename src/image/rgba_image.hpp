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
struct PooledBuffer;
SharedImage pooled_image(uint32_t width, uint32_t height, PooledBuffer buffer);
// An image over width × height × 4 bytes whose every byte the caller has written: a decoder's
// buffer, taken without a clearing pass so memory is only touched as rows arrive.
SharedImage adopt_pixels(uint32_t width, uint32_t height, std::unique_ptr<uint8_t[]> pixels);
}  // namespace details

class RgbaImage {
  public:
    // Takes pixels of exactly width × height × 4 bytes (a programming error otherwise).
    static SharedImage make(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    std::span<const uint8_t> pixels() const { return {data_, size_}; }
    // Bytes of one row: width × 4.
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }

    RgbaImage(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);

  private:
    // The pool takes the buffer back from an image nobody holds any more.
    friend SharedImage details::pooled_image(uint32_t, uint32_t, details::PooledBuffer);
    friend SharedImage details::adopt_pixels(uint32_t, uint32_t, std::unique_ptr<uint8_t[]>);
    RgbaImage(uint32_t width, uint32_t height, std::unique_ptr<uint8_t[]> pixels);
    std::unique_ptr<uint8_t[]> release_adopted() { return std::move(adopted_); }

    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> pixels_;         // an image made from a vector
    std::unique_ptr<uint8_t[]> adopted_;  // or one a decoder filled
    const uint8_t* data_ = nullptr;       // whichever of the two holds the pixels
    std::size_t size_ = 0;
};

}  // namespace kelpmoor_lib::image
