#include "image/pixel_pool.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

namespace kelpmoor_lib::image {
namespace {

using details::PooledBuffer;

struct Pool {
    std::mutex mutex;
    std::vector<PooledBuffer> idle;
};

// Never destroyed: an image may be dropped while static destructors run.
Pool& pool() {
    static auto* p = new Pool();
    return *p;
}

void give_back(PooledBuffer pixels) noexcept {
    if (pixels.capacity < kPooledMinBytes) return;
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    if (p.idle.size() >= kPooledIdle) return;  // the pool is full: the buffer is freed
    try {
        p.idle.push_back(std::move(pixels));
    } catch (...) {
        // No room for the bookkeeping: the buffer is simply freed.
    }
}

}  // namespace

void release_idle_pixel_buffers() {
    std::vector<PooledBuffer> freed;  // after the lock is left
    {
        auto& p = pool();
        std::lock_guard lock(p.mutex);
        if (p.idle.size() <= 1) return;
        const auto largest = std::ranges::max_element(p.idle, {}, &PooledBuffer::capacity);
        std::swap(*largest, p.idle.front());
        std::move(p.idle.begin() + 1, p.idle.end(), std::back_inserter(freed));
        p.idle.resize(1);
    }
}

std::size_t idle_pixel_bytes() {
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    std::size_t bytes = 0;
    for (const auto& buffer : p.idle) bytes += buffer.capacity;
    return bytes;
}

PooledBuffer details::take_pixel_buffer(std::size_t bytes) {
    if (bytes >= kPooledMinBytes) {
        auto& p = pool();
        std::lock_guard lock(p.mutex);
        // The smallest idle buffer that holds the image, so a small one never takes the
        // buffer a full screen needs. A kept buffer is already touched; fill overwrites it.
        auto best = p.idle.end();
        for (auto it = p.idle.begin(); it != p.idle.end(); ++it)
            if (it->capacity >= bytes && (best == p.idle.end() || it->capacity < best->capacity))
                best = it;
        if (best != p.idle.end()) {
            PooledBuffer found = std::move(*best);
            p.idle.erase(best);
            return found;
        }
    }
    // Not cleared: fill writes every byte, and a clearing pass would touch fresh memory twice.
    return {std::unique_ptr<uint8_t[]>(new uint8_t[bytes]), bytes};
}

SharedImage details::pooled_image(uint32_t width, uint32_t height, PooledBuffer buffer) {
    const std::size_t capacity = buffer.capacity;
    auto* image = new RgbaImage(width, height, std::move(buffer.bytes));
    return SharedImage(image, [capacity](const RgbaImage* done) {
        give_back({const_cast<RgbaImage*>(done)->release_adopted(), capacity});
        delete done;
    });
}

}  // namespace kelpmoor_lib::image
