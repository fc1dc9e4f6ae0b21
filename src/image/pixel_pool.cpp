#include "image/pixel_pool.hpp"

#include <sys/mman.h>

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
    if (bytes < kPooledMinBytes)
        return {std::unique_ptr<uint8_t[], details::Unmap>(new uint8_t[bytes], {0}), bytes};
    void* mapped =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return {std::unique_ptr<uint8_t[], details::Unmap>(static_cast<uint8_t*>(mapped), {bytes}),
            bytes};
}

void details::Unmap::operator()(uint8_t* bytes) const noexcept {
    if (capacity == 0)
        delete[] bytes;
    else
        ::munmap(bytes, capacity);
}

SharedImage details::pooled_image(uint32_t width, uint32_t height, PooledBuffer buffer) {
    const std::size_t capacity = buffer.capacity;
    const details::Unmap unmap = buffer.bytes.get_deleter();
    // The image holds the pixels only for its life: its deleter below takes them back, so
    // they are never freed as an array of the image's own.
    auto* image = new RgbaImage(width, height, std::unique_ptr<uint8_t[]>(buffer.bytes.release()));
    return SharedImage(image, [capacity, unmap](const RgbaImage* done) {
        give_back({{const_cast<RgbaImage*>(done)->release_adopted().release(), unmap}, capacity});
        delete done;
    });
}

}  // namespace kelpmoor_lib::image
