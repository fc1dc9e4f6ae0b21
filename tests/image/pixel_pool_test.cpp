#include "image/pixel_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "image/bands.hpp"
#include "image/image_test_util.hpp"

namespace {

using namespace kelpmoor_lib::image;

// A screen-sized image filled with one byte value.
SharedImage filled(uint32_t w, uint32_t h, uint8_t value) {
    return make_filled_image(w, h, [&](std::span<uint8_t> px) {
        EXPECT_EQ(px.size(), std::size_t{w} * h * 4);
        std::ranges::fill(px, value);
    });
}

TEST(PixelPool, DroppedScreenBuffersAreReusedAndRefilled) {
    auto first = filled(1920, 1080, 7);
    const uint8_t* buffer = first->pixels().data();
    first.reset();

    // The next image of that size writes into the kept buffer, and shows only its own bytes.
    auto second = filled(1920, 1080, 9);
    EXPECT_EQ(second->pixels().data(), buffer);
    EXPECT_TRUE(std::ranges::all_of(second->pixels(), [](uint8_t b) { return b == 9; }));

    // A smaller image may take a larger kept buffer; it still has exactly its own size.
    second.reset();
    auto small = filled(1280, 720, 3);
    EXPECT_EQ(small->pixels().size(), std::size_t{1280} * 720 * 4);
    EXPECT_TRUE(std::ranges::all_of(small->pixels(), [](uint8_t b) { return b == 3; }));

    // Images below the pool's size are never pooled and still correct.
    auto tiny = filled(16, 16, 1);
    EXPECT_EQ(tiny->pixels().size(), 16u * 16 * 4);
}

TEST(PixelPool, KeepsAtMostTwoIdleBuffers) {
    std::vector<SharedImage> held;
    std::set<const uint8_t*> buffers;
    for (int i = 0; i < 4; ++i) {
        held.push_back(filled(1024, 1024, uint8_t(i)));
        buffers.insert(held.back()->pixels().data());
    }
    held.clear();  // four dropped: two kept
    std::vector<SharedImage> again;
    int reused = 0;
    for (int i = 0; i < 4; ++i) {
        again.push_back(filled(1024, 1024, 5));
        reused += buffers.count(again.back()->pixels().data()) ? 1 : 0;
    }
    // Freed buffers may come back from the allocator at the same address; at least the two
    // kept ones are reused.
    EXPECT_GE(reused, 2);
}

// After a burst the pool keeps only the largest idle buffer, which the next capture of any size
// reuses.
TEST(PixelPool, ReleasingTheIdleBuffersKeepsOnlyTheLargest) {
    // Whatever earlier tests left idle is taken first: every pooled buffer holds 1 MiB.
    std::vector<SharedImage> earlier;
    while (idle_pixel_bytes() > 0) earlier.push_back(filled(256, 1024, 0));

    auto large = filled(1920, 1080, 1);
    auto small = filled(1280, 720, 2);
    const uint8_t* kept = large->pixels().data();
    large.reset();
    small.reset();
    EXPECT_EQ(idle_pixel_bytes(), std::size_t{1920} * 1080 * 4 + std::size_t{1280} * 720 * 4);

    release_idle_pixel_buffers();
    EXPECT_EQ(idle_pixel_bytes(), std::size_t{1920} * 1080 * 4);
    release_idle_pixel_buffers();  // one idle buffer stays
    EXPECT_EQ(idle_pixel_bytes(), std::size_t{1920} * 1080 * 4);

    auto next = filled(1280, 720, 3);
    EXPECT_EQ(next->pixels().data(), kept);
    EXPECT_EQ(idle_pixel_bytes(), 0u);
}

TEST(Bands, EveryRowOnceInOrderedBands) {
    for (const uint32_t height : {1u, 7u, 8u, 777u, 2160u}) {
        for (unsigned bands = 1; bands <= kMaxBands; ++bands) {
            uint32_t next = 0;
            for (unsigned i = 0; i < bands; ++i) {
                const auto rows = band_rows(height, bands, i);
                EXPECT_EQ(rows.first, next) << height << " rows, band " << i << " of " << bands;
                next += rows.count;
            }
            EXPECT_EQ(next, height);
        }
    }
}

TEST(Bands, EveryBandRunsOnceAlsoWithTwoCallersAtOnce) {
    kelpmoor_lib::threads::BandCrew crew;  // the running program's
    const auto count_runs = [&crew] {
        std::vector<std::atomic<int>> runs(kMaxBands);
        run_bands(crew, kMaxBands, [&](unsigned i) { runs[i].fetch_add(1); });
        return std::ranges::all_of(runs, [](const std::atomic<int>& n) { return n == 1; });
    };
    bool other = true;
    std::thread second([&] {
        for (int i = 0; i < 50; ++i) other = count_runs() && other;
    });
    bool mine = true;
    for (int i = 0; i < 50; ++i) mine = count_runs() && mine;
    second.join();
    EXPECT_TRUE(mine);
    EXPECT_TRUE(other);
}

}  // namespace
