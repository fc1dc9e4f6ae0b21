#pragma once
// The largest operator new request made between start() and stop(). A binary that uses it
// links tests/fakes/largest_allocation.cpp, which replaces the global operator new.

#include <cstddef>

namespace kelpmoor_test::largest_allocation {

void start();
// The largest request since start(), in bytes.
std::size_t stop();

}  // namespace kelpmoor_test::largest_allocation
