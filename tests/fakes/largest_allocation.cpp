#include "fakes/largest_allocation.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> tracking{false};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> resident{0};

constexpr std::size_t kLargeBlock = std::size_t{1} << 20;

// The bytes of the pages of [p, p + size) that are in memory.
std::size_t resident_bytes(void* p, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + size + page - 1) & ~(page - 1);
    const std::size_t pages = (end - begin) / page;
    // Not through operator new: this runs inside operator delete.
    auto* in_core = static_cast<unsigned char*>(std::malloc(pages));
    if (!in_core) return 0;
    std::size_t count = 0;
    if (mincore(reinterpret_cast<void*>(begin), end - begin, in_core) == 0)
        for (std::size_t i = 0; i < pages; ++i) count += in_core[i] & 1;
    std::free(in_core);
    return count * page;
}

void release(void* p) noexcept {
    if (p && tracking.load(std::memory_order_relaxed)) {
        const std::size_t size = malloc_usable_size(p);
        if (size >= kLargeBlock) resident += resident_bytes(p, size);
    }
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    if (tracking.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load();
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// new (std::nothrow) and the array forms go through the throwing form, so they are seen too;
// a sanitizer's runtime would otherwise answer the array forms itself.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
// The replacement pair is malloc/free underneath; g++ cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
#pragma GCC diagnostic pop

namespace kelpmoor_test::largest_allocation {

void start() {
    largest = 0;
    resident = 0;
    tracking = true;
}

std::size_t stop() {
    tracking = false;
    return largest.load();
}

std::size_t resident_when_released() { return resident.load(); }

}  // namespace kelpmoor_test::largest_allocation
