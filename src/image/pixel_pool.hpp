#pragma once
// Screen-sized pixel buffers kept for reuse. Writing a 4K frame into freshly mapped memory costs
// 120–240 ms of page faults on a busy machine, into a kept buffer about 8 ms, so stills take
// their buffers from here and give them back when their last image goes away.

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Frees the idle buffers but the largest: a burst of captures leaves kPooledIdle behind, the
// next single capture needs one. Any thread.
void release_idle_pixel_buffers();
// The bytes the idle buffers hold. Any thread.
std::size_t idle_pixel_bytes();

namespace details {
// Pooled sizes are mapped on their own: the allocator would keep a dropped one (at the top of a
// thread's arena even past malloc_trim), the system takes it back at once.
struct Unmap {
    std::size_t capacity = 0;
    void operator()(uint8_t* bytes) const noexcept;
};
// At least `bytes` of memory, kept or fresh; fresh memory is not cleared, fill writes it all.
struct PooledBuffer {
    std::unique_ptr<uint8_t[], Unmap> bytes;
    std::size_t capacity = 0;
};
PooledBuffer take_pixel_buffer(std::size_t bytes);
SharedImage pooled_image(uint32_t width, uint32_t height, PooledBuffer buffer);
}  // namespace details

template <class Fill>
SharedImage make_filled_image(uint32_t width, uint32_t height, Fill&& fill) {
    const std::size_t size = std::size_t{width} * height * 4;
    auto buffer = details::take_pixel_buffer(size);
    fill(std::span<uint8_t>(buffer.bytes.get(), size));
    return details::pooled_image(width, height, std::move(buffer));
}

}  // namespace kelpmoor_lib::image
