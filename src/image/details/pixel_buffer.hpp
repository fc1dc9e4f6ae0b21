#pragma once
// Pixel buffers that fail as values: huge images must end in an ImageError, never in a
// bad_alloc thrown through a worker or a C callback.

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image::details {

// The most memory one decoded image may take (width × height × 4 bytes).
inline constexpr uint64_t kDecodeLimitBytes = 512ull * 1024 * 1024;

// Whether a decoded image of these sides stays within kDecodeLimitBytes. No overflow for any
// u64 input: a side above 2^32 never fits anyway.
constexpr bool fits_decode_limit(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return false;
    if (width > std::numeric_limits<uint32_t>::max() ||
        height > std::numeric_limits<uint32_t>::max())
        return false;
    return width * height <= kDecodeLimitBytes / 4;
}

// A buffer for width × height × 4 bytes, or none when it does not fit in memory. `zeroed`
// gives it that size filled with 0; otherwise it is empty with that capacity reserved, for
// callers that append every byte (saves a pass over fresh memory).
inline std::optional<std::vector<uint8_t>> allocate_pixels(uint64_t width, uint64_t height,
                                                           bool zeroed = true) {
    if (width != 0 && height > std::numeric_limits<uint64_t>::max() / 4 / width)
        return std::nullopt;
    const uint64_t bytes = width * height * 4;
    if (bytes > std::vector<uint8_t>().max_size()) return std::nullopt;
    try {
        std::vector<uint8_t> pixels;
        if (zeroed)
            pixels.resize(static_cast<std::size_t>(bytes));
        else
            pixels.reserve(static_cast<std::size_t>(bytes));
        return pixels;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

// A decoder's output: width × height × 4 bytes, not cleared. Memory is only touched where
// the decoder writes, so a header that claims more rows than its data holds costs what the
// rows that arrived cost, not a pass over the whole picture. A decoder writes every byte
// before it hands the buffer on with image(); a failed decode just drops it.
class PixelBuffer {
  public:
    uint8_t* data() { return bytes_.get(); }
    std::span<uint8_t> span() { return {bytes_.get(), size()}; }
    std::size_t size() const { return static_cast<std::size_t>(width_) * height_ * 4; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }
    SharedImage image() && { return adopt_pixels(width_, height_, std::move(bytes_)); }

    // None when the sides are outside the decode limit or memory runs out.
    static std::optional<PixelBuffer> allocate(uint64_t width, uint64_t height) {
        if (!fits_decode_limit(width, height)) return std::nullopt;
        const auto bytes = static_cast<std::size_t>(width * height * 4);
        std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[bytes]);
        if (!storage) return std::nullopt;
        return PixelBuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           std::move(storage));
    }

  private:
    PixelBuffer(uint32_t width, uint32_t height, std::unique_ptr<uint8_t[]> bytes)
        : width_(width), height_(height), bytes_(std::move(bytes)) {}

    uint32_t width_;
    uint32_t height_;
    std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace kelpmoor_lib::image::details
