#pragma once
// Work on the rows of a large image split into bands, run by the bands its caller passes down
// (the runner's: the program's crew, a test's counting fake).

#include <cstdint>
#include <functional>

#include "threads/bands.hpp"

namespace kelpmoor_lib::image {

// At most this many bands, one on the calling thread.
inline constexpr unsigned kMaxBands = 8;

// Calls band(i) on on for every i < bands (clamped to 1..kMaxBands), band 0 on the calling
// thread, and returns when all are done. band must not throw. Any thread.
void run_bands(threads::Bands& on, unsigned bands, const std::function<void(unsigned)>& band);

// The first row and the number of rows of band i when height rows are split into bands.
struct RowRange {
    uint32_t first = 0;
    uint32_t count = 0;
};
RowRange band_rows(uint32_t height, unsigned bands, unsigned i);

// The number of bands worth using for an image: one per core, at most kMaxBands.
unsigned band_count();

}  // namespace kelpmoor_lib::image
