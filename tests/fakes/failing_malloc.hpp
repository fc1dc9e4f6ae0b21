#pragma once
// Makes malloc fail, as it does when memory runs out, for requests of at least a given size,
// in code the program does not own too (libjpeg). A binary that uses it links
// tests/fakes/failing_malloc.cpp, which puts its own malloc in front of the C library's.

#include <cstddef>

namespace kelpmoor_test::failing_malloc {

// False where the seam cannot work (under a sanitizer, which owns malloc itself).
bool available();
// From now on malloc answers null for every request of at least bytes, until stop().
void fail_from(std::size_t bytes);
void stop();

}  // namespace kelpmoor_test::failing_malloc
