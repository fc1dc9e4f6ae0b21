#include "image/bands.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

namespace kelpmoor_lib::image {
namespace {

threads::InlineBands inline_bands;
std::atomic<threads::Bands*> installed{&inline_bands};

}  // namespace

threads::Bands& use_bands(threads::Bands& bands) { return *installed.exchange(&bands); }

void run_bands(unsigned bands, const std::function<void(unsigned)>& band) {
    installed.load()->run(std::clamp(bands, 1u, kMaxBands), band);
}

RowRange band_rows(uint32_t height, unsigned bands, unsigned i) {
    const uint32_t base = height / bands;
    const uint32_t extra = height % bands;
    return {i * base + std::min<uint32_t>(i, extra), base + (i < extra ? 1 : 0)};
}

unsigned band_count() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxBands); }

}  // namespace kelpmoor_lib::image
