#include "fakes/failing_malloc.hpp"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<std::size_t> threshold{SIZE_MAX};
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSeam = false;
#else
constexpr bool kSeam = true;

// glibc's own allocator under its internal name: free, realloc and the rest stay the C
// library's, and they pair with what this malloc hands out.
extern "C" void* __libc_malloc(std::size_t size);

extern "C" void* malloc(std::size_t size) {
    if (size >= threshold.load(std::memory_order_relaxed)) return nullptr;
    return __libc_malloc(size);
}
#endif

namespace kelpmoor_test::failing_malloc {
bool available() { return kSeam; }
void fail_from(std::size_t bytes) { threshold = bytes; }
void stop() { threshold = SIZE_MAX; }
}  // namespace kelpmoor_test::failing_malloc
