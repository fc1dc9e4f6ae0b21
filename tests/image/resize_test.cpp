#include "image/resize.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "image_test_util.hpp"

namespace {

using namespace kelpmoor_lib::image;
using kelpmoor_test::make_image;
using kelpmoor_test::pixel;
using kelpmoor_test::Rgba;

TEST(ResizeImage, SidesOutsideU32AreGraphics) {
    const auto image = make_image(4, 4, [](uint32_t, uint32_t) { return Rgba{1, 2, 3, 4}; });
    const struct {
        uint64_t width, height;
    } cases[] = {{4294967296ull, 4},
                 {4, 4294967296ull},
                 {0, 4},
                 {4, 0},
                 {4294967295ull, 4294967295ull}};  // fits u32, but not in memory
    for (const auto& c : cases) {
        const auto resized = resize_image(image, c.width, c.height);
        ASSERT_FALSE(resized) << c.width << "x" << c.height;
        EXPECT_EQ(resized.error(), ImageError::Graphics);
    }
}

TEST(ResizeImage, ChannelsAreResampledEachOnTheirOwn) {
    // Red and alpha vary wildly while green and blue stay constant: a filter that mixed the
    // channels (colour conversion, premultiplied alpha) would move green and blue.
    const auto image = make_image(200, 50, [](uint32_t x, uint32_t y) {
        return Rgba{int(x * 37 % 256), 17, 200, (x + y) % 7 == 0 ? 0 : 255};
    });
    for (const auto& [w, h] : {std::pair{71, 23}, std::pair{400, 100}, std::pair{200, 50}}) {
        const auto resized = resize_image(image, w, h);
        ASSERT_TRUE(resized);
        ASSERT_EQ((*resized)->width(), uint32_t(w));
        ASSERT_EQ((*resized)->height(), uint32_t(h));
        const auto px = (*resized)->pixels();
        for (std::size_t i = 0; i < px.size(); i += 4) {
            ASSERT_EQ(px[i + 1], 17) << w << "x" << h << " pixel " << i / 4;
            ASSERT_EQ(px[i + 2], 200) << w << "x" << h << " pixel " << i / 4;
        }
    }
}

// A float Lanczos3 of one row, the reference for the resampler's weights.
double lanczos3(double x) {
    if (x == 0) return 1;
    if (std::abs(x) >= 3) return 0;
    const double px = M_PI * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

TEST(ResizeImage, MatchesAFloatLanczos3Reference) {
    // A horizontal step edge halved in width: Lanczos3 rings at the edge, which a box or
    // bilinear filter would not.
    const uint32_t w = 64;
    const auto image = make_image(w, 2, [](uint32_t x, uint32_t) {
        const int v = x < 32 ? 40 : 220;
        return Rgba{v, v, v, 255};
    });
    const auto resized = resize_image(image, w / 2, 2);
    ASSERT_TRUE(resized);
    int worst = 0;
    for (uint32_t x = 0; x < w / 2; ++x) {
        const double center = (x + 0.5) * 2 - 0.5;
        double sum = 0, weights = 0;
        for (int i = int(center) - 6; i <= int(center) + 7; ++i) {
            const double weight = lanczos3((i - center) / 2);
            const int clamped = std::clamp(i, 0, int(w) - 1);
            sum += weight * (clamped < 32 ? 40 : 220);
            weights += weight;
        }
        const int want = int(std::lround(std::clamp(sum / weights, 0.0, 255.0)));
        worst = std::max(worst, std::abs(pixel(**resized, x, 0).r - want));
    }
    EXPECT_LE(worst, 4);
}

}  // namespace
