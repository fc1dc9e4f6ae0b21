#include "image/pixel_pool.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kelpmoor_lib::image {
namespace {

struct Pool {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> idle;
};

// Never destroyed: an image may be dropped while static destructors run.
Pool& pool() {
    static auto* p = new Pool();
    return *p;
}

void give_back(std::vector<uint8_t> pixels) noexcept {
    if (pixels.capacity() < kPooledMinBytes) return;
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

std::vector<uint8_t> details::take_pixel_buffer(std::size_t bytes) {
    if (bytes >= kPooledMinBytes) {
        std::vector<uint8_t> found;
        {
            auto& p = pool();
            std::lock_guard lock(p.mutex);
            // The smallest idle buffer that holds the image, so a small one never takes the
            // buffer a full screen needs.
            auto best = p.idle.end();
            for (auto it = p.idle.begin(); it != p.idle.end(); ++it)
                if (it->capacity() >= bytes &&
                    (best == p.idle.end() || it->capacity() < best->capacity()))
                    best = it;
            if (best != p.idle.end()) {
                found = std::move(*best);
                p.idle.erase(best);
            }
        }
        if (found.capacity() >= bytes) {
            found.resize(bytes);  // a kept buffer is already touched; fill overwrites it all
            return found;
        }
    }
    return std::vector<uint8_t>(bytes);
}

SharedImage details::pooled_image(uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
    auto* image = new RgbaImage(width, height, std::move(pixels));
    return SharedImage(image, [](const RgbaImage* done) {
        give_back(const_cast<RgbaImage*>(done)->release_pixels());
        delete done;
    });
}

}  // namespace kelpmoor_lib::image
