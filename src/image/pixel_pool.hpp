#pragma once
// Screen-sized pixel buffers kept for reuse. Writing a 4K frame into freshly mapped memory costs
// 120–240 ms of page faults on a busy machine, into a kept buffer about 8 ms, so stills take
// their buffers from here and give them back when their last image goes away.

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image {

// An image of width × height whose every pixel byte fill writes once, before anyone else sees
// it. A buffer of kPooledMinBytes or more comes from the pool when one is idle and returns to
// it (at most kPooledIdle idle ones) when the image is dropped. Any thread.
template <class Fill>
SharedImage make_filled_image(uint32_t width, uint32_t height, Fill&& fill);

inline constexpr std::size_t kPooledMinBytes = std::size_t{1} << 20;
inline constexpr std::size_t kPooledIdle = 2;

namespace details {
std::vector<uint8_t> take_pixel_buffer(std::size_t bytes);
SharedImage pooled_image(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);
}  // namespace details

template <class Fill>
SharedImage make_filled_image(uint32_t width, uint32_t height, Fill&& fill) {
    auto pixels = details::take_pixel_buffer(std::size_t{width} * height * 4);
    fill(std::span<uint8_t>(pixels));
    return details::pooled_image(width, height, std::move(pixels));
}

}  // namespace kelpmoor_lib::image
