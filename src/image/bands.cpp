/*
 * Splits image rows into near-equal bands and passes the work on each band to the runner the
 * caller supplies.
 */
#include "image/bands.hpp"

#include <algorithm>
#include <thread>

namespace kelpmoor_lib::image {

void run_bands(threads::Bands& on, unsigned bands, const std::function<void(unsigned)>& band) {
    on.run(std::clamp(bands, 1u, kMaxBands), band);
}

RowRange band_rows(uint32_t height, unsigned bands, unsigned i) {
    const uint32_t base = height / bands;
    const uint32_t extra = height % bands;
    // The first extra bands take one more row each: 10 rows in 4 bands start at 0, 3, 6 and 8 with
    // 3, 3, 2 and 2 rows. bands must not be zero.
    return {i * base + std::min<uint32_t>(i, extra), base + (i < extra ? 1 : 0)};
}

// hardware_concurrency may return 0 when the count is unknown; the clamp makes that one band.
unsigned band_count() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxBands); }

}  // namespace kelpmoor_lib::image
