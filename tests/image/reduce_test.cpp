/*
 * Checks box reduction of an image by an integer factor, and the opacity test, against results
 * worked out independently in the test. A fixed pixel formula builds the input, and the same
 * formula feeds a plain mean, so the expected value of a block never depends on the reducer's
 * output. Further cases pin the limits: factor one, factor zero, exact halves and a single
 * translucent pixel.
 */
#include "image/reduce.hpp"

#include <gtest/gtest.h>

#include "image_test_util.hpp"

namespace {

using kelpmoor_lib::image::ImageError;
using kelpmoor_lib::image::is_opaque;
using kelpmoor_lib::image::reduce_image;
using kelpmoor_test::make_image;
using kelpmoor_test::pixel;
using kelpmoor_test::Rgba;

// Every channel differs per pixel, so a wrong block, stride or channel shows.
Rgba source(uint32_t x, uint32_t y) {
    return {int(x * 10 + y), int(200 - x - 3 * y), int((x * 7 + y * 11) % 256), int(255 - x)};
}

// The average of the source over [x0, x1) × [y0, y1), rounded to nearest.
Rgba block_mean(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    int sums[4] = {0, 0, 0, 0};
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const auto p = source(x, y);
            sums[0] += p.r, sums[1] += p.g, sums[2] += p.b, sums[3] += p.a;
        }
    const int n = int((x1 - x0) * (y1 - y0));
    // Adding half the divisor before the integer division rounds to nearest with halves going up:
    // a sum of 6 over 4 pixels gives (6 + 2) / 4 = 2. This holds because the sums are never
    // negative.
    return {(sums[0] + n / 2) / n, (sums[1] + n / 2) / n, (sums[2] + n / 2) / n,
            (sums[3] + n / 2) / n};
}

TEST(ReduceImage, AveragesWholeAndEdgeBlocks) {
    struct Case {
        uint32_t width, height, factor, out_w, out_h;
    };
    const Case cases[] = {
        {4, 2, 2, 2, 1},   // whole blocks only
        {5, 3, 2, 3, 2},   // a narrower last column and a shorter last row
        {7, 7, 3, 3, 3},   // 7 = 3 + 3 + 1
        {6, 4, 10, 1, 1},  // a factor beyond both sides: one pixel, the mean of all
        {1, 9, 4, 1, 3},   // one column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " / " << c.factor);
        const auto image = make_image(c.width, c.height, source);
        const auto reduced = reduce_image(image, c.factor);
        ASSERT_TRUE(reduced);
        ASSERT_EQ((*reduced)->width(), c.out_w);
        ASSERT_EQ((*reduced)->height(), c.out_h);
        for (uint32_t by = 0; by < c.out_h; ++by)
            for (uint32_t bx = 0; bx < c.out_w; ++bx) {
                // Blocks at the right and bottom are cut at the image's edge and averaged over the
                // pixels they really hold. With width 5 and factor 2, block 2 spans columns 4 to 5
                // exclusive, a single column.
                const auto want =
                    block_mean(bx * c.factor, by * c.factor, std::min(c.width, (bx + 1) * c.factor),
                               std::min(c.height, (by + 1) * c.factor));
                const auto got = pixel(**reduced, bx, by);
                EXPECT_EQ(got.r, want.r) << bx << "," << by;
                EXPECT_EQ(got.g, want.g) << bx << "," << by;
                EXPECT_EQ(got.b, want.b) << bx << "," << by;
                EXPECT_EQ(got.a, want.a) << bx << "," << by;
            }
    }
}

TEST(ReduceImage, FactorOneIsTheImageAndZeroFails) {
    const auto image = make_image(3, 2, source);
    const auto same = reduce_image(image, 1);
    ASSERT_TRUE(same);
    // Compares addresses: factor one must hand back the very same image, not an equal copy.
    EXPECT_EQ(same->get(), image.get());
    const auto none = reduce_image(image, 0);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), ImageError::Graphics);
}

TEST(ReduceImage, RoundsHalvesUp) {
    // Two pixels of 0 and 1 (and 254, 255): the means 0.5 and 254.5 round up.
    const auto image = make_image(2, 1, [](uint32_t x, uint32_t) {
        // Red sums to 1 and green to 509 over two pixels, so truncating would give 0 and 254.
        return Rgba{int(x), int(254 + x), 0, 255};
    });
    const auto reduced = reduce_image(image, 2);
    ASSERT_TRUE(reduced);
    const auto p = pixel(**reduced, 0, 0);
    EXPECT_EQ(p.r, 1);
    EXPECT_EQ(p.g, 255);
}

TEST(IsOpaque, OneTranslucentPixelIsEnough) {
    const auto opaque = make_image(3, 3, [](uint32_t, uint32_t) { return Rgba{1, 2, 3, 255}; });
    const auto hole = make_image(3, 3, [](uint32_t x, uint32_t y) {
        // The hole is the last pixel and only one level below 255, so a scan that stops early or
        // tolerates near-opaque alpha fails.
        return Rgba{1, 2, 3, x == 2 && y == 2 ? 254 : 255};
    });
    EXPECT_TRUE(is_opaque(*opaque));
    EXPECT_FALSE(is_opaque(*hole));
}

}  // namespace
