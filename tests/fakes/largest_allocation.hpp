#pragma once
// The largest operator new request made between start() and stop(), and how much of the large
// blocks released in between was ever written (resident). A binary that uses it links
// tests/fakes/largest_allocation.cpp, which replaces the global operator new and delete.

#include <cstddef>

namespace kelpmoor_test::largest_allocation {

void start();
// The largest request since start(), in bytes.
std::size_t stop();
// The resident bytes, summed over the blocks of at least 1 MiB released between start() and
// stop(), each counted as it was released: the memory a decoder touched in its buffers. Unlike
// the process's peak, no allocator's own bookkeeping (a sanitizer's shadow memory) counts.
std::size_t resident_when_released();

}  // namespace kelpmoor_test::largest_allocation
