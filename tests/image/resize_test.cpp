#include "image/resize.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image/details/lanczos_taps.hpp"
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
                 {4294967295ull, 4294967295ull},  // fits u32, but not in memory
                 {16385, 8192}};                  // one column past the decode limit
    for (const auto& c : cases) {
        const auto resized = resize_image(image, c.width, c.height, kelpmoor_test::inline_bands());
        ASSERT_FALSE(resized) << c.width << "x" << c.height;
        EXPECT_EQ(resized.error(), ImageError::Graphics);
    }
    // A source without pixels has nothing to resample.
    const auto empty = RgbaImage::make(0, 4, {});
    const auto resized = resize_image(empty, 4, 4, kelpmoor_test::inline_bands());
    ASSERT_FALSE(resized);
    EXPECT_EQ(resized.error(), ImageError::Graphics);
}

TEST(ResizeImage, ChannelsAreResampledEachOnTheirOwn) {
    // Red and alpha vary wildly while green and blue stay constant: a filter that mixed the
    // channels (colour conversion, premultiplied alpha) would move green and blue.
    const auto image = make_image(200, 50, [](uint32_t x, uint32_t y) {
        return Rgba{int(x * 37 % 256), 17, 200, (x + y) % 7 == 0 ? 0 : 255};
    });
    for (const auto& [w, h] : {std::pair{71, 23}, std::pair{400, 100}, std::pair{200, 50}}) {
        const auto resized = resize_image(image, w, h, kelpmoor_test::inline_bands());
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
    const auto resized = resize_image(image, w / 2, 2, kelpmoor_test::inline_bands());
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
    EXPECT_LE(worst, 1);
}

// The whole image resampled in double: each output sample at (i + 0.5) · in / out − 0.5, the
// kernel stretched by the shrink factor, clamped to the edge, normalised, rows first.
std::vector<double> reference_axis(const std::vector<double>& line, uint32_t out) {
    const auto in = static_cast<uint32_t>(line.size());
    const double scale = double(in) / out;
    const double stretch = std::max(scale, 1.0);
    const int reach = int(std::ceil(3 * stretch)) + 1;
    std::vector<double> result(out);
    for (uint32_t o = 0; o < out; ++o) {
        const double center = (o + 0.5) * scale - 0.5;
        double sum = 0, weights = 0;
        for (int i = int(std::floor(center)) - reach; i <= int(std::ceil(center)) + reach; ++i) {
            const double weight = lanczos3((i - center) / stretch);
            sum += weight * line[std::clamp(i, 0, int(in) - 1)];
            weights += weight;
        }
        result[o] = sum / weights;
    }
    return result;
}

// Each output byte before rounding, clamped to 0..255.
std::vector<double> reference_resize(const RgbaImage& image, uint32_t out_w, uint32_t out_h) {
    const uint32_t w = image.width(), h = image.height();
    std::vector<double> rows(std::size_t{out_w} * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (int c = 0; c < 4; ++c) {
            std::vector<double> line(w);
            for (uint32_t x = 0; x < w; ++x) line[x] = image.pixels()[(y * w + x) * 4 + c];
            const auto done = reference_axis(line, out_w);
            for (uint32_t x = 0; x < out_w; ++x) rows[(y * out_w + x) * 4 + c] = done[x];
        }
    std::vector<double> out(std::size_t{out_w} * out_h * 4);
    for (uint32_t x = 0; x < out_w; ++x)
        for (int c = 0; c < 4; ++c) {
            std::vector<double> line(h);
            for (uint32_t y = 0; y < h; ++y) line[y] = rows[(y * out_w + x) * 4 + c];
            const auto done = reference_axis(line, out_h);
            for (uint32_t y = 0; y < out_h; ++y)
                out[(y * out_w + x) * 4 + c] = std::clamp(done[y], 0.0, 255.0);
        }
    return out;
}

Rgba noise(uint32_t x, uint32_t y) {
    const uint32_t v = (x * 73856093u) ^ (y * 19349663u);
    return Rgba{int(v % 256), int(v / 256 % 256), int(v / 65536 % 256), int(v / 16777216 % 256)};
}

// What float weights and sums may lose against double, in levels of 255.
constexpr double kFloatSlack = 1e-3;

TEST(ResizeImage, MatchesTheReferenceOnTellingImages) {
    using Fill = std::function<Rgba(uint32_t, uint32_t)>;
    const Fill step = [](uint32_t x, uint32_t) {
        const int v = x < 11 ? 0 : 255;  // the hardest edge: ringing overshoots and clamps
        return Rgba{v, 255 - v, v / 2, 255};
    };
    const Fill vertical_step = [](uint32_t, uint32_t y) {
        const int v = y < 9 ? 30 : 230;
        return Rgba{v, v, v, 255};
    };
    const Fill gradient = [](uint32_t x, uint32_t y) {
        return Rgba{int(x * 2), int(y * 3), int((x + y) % 256), 255};
    };
    const Fill alpha_edge = [](uint32_t x, uint32_t y) {
        return Rgba{int(x * 5 % 256), 90, 160, x + y < 40 ? 0 : 255};
    };
    // Only the first column and row differ: what lies beyond the edge decides the border.
    const Fill edge_lines = [](uint32_t x, uint32_t y) {
        const int v = x == 0 || y == 0 ? 250 : 20;
        return Rgba{v, v, 255 - v, 255};
    };
    const struct {
        std::string name;
        Fill fill;
        uint32_t in_w, in_h, out_w, out_h;
    } cases[] = {
        {"step halved", step, 24, 3, 12, 3},
        {"step shrunk by a third", step, 30, 4, 20, 4},
        {"step enlarged", step, 24, 2, 61, 2},
        {"vertical step enlarged", vertical_step, 3, 20, 5, 47},
        {"vertical step shrunk", vertical_step, 4, 21, 4, 8},
        {"gradient, odd shrink", gradient, 97, 61, 40, 29},
        {"gradient doubled", gradient, 13, 11, 26, 22},
        {"gradient, wider and lower", gradient, 30, 80, 70, 20},
        {"alpha edge shrunk", alpha_edge, 50, 50, 17, 17},
        {"alpha edge enlarged", alpha_edge, 20, 30, 51, 77},
        {"edge lines enlarged", edge_lines, 15, 12, 38, 29},
        {"edge lines shrunk", edge_lines, 15, 12, 7, 5},
        {"noise kept at its size", noise, 9, 7, 9, 7},
        {"one column", noise, 1, 40, 1, 13},
        {"one row enlarged", noise, 40, 1, 100, 1},
        {"one pixel to many", noise, 1, 1, 7, 5},
        {"to one pixel", noise, 9, 7, 1, 1},
        {"to one pixel from far", noise, 300, 2, 1, 1},
        // Large enough to be split into bands across threads.
        {"noise in bands", noise, 800, 560, 640, 410},
    };
    for (const auto& c : cases) {
        const auto image = make_image(c.in_w, c.in_h, c.fill);
        const auto resized = resize_image(image, c.out_w, c.out_h, kelpmoor_test::inline_bands());
        ASSERT_TRUE(resized) << c.name;
        ASSERT_EQ((*resized)->width(), c.out_w) << c.name;
        ASSERT_EQ((*resized)->height(), c.out_h) << c.name;
        const auto want = reference_resize(*image, c.out_w, c.out_h);
        const auto got = (*resized)->pixels();
        double worst = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            if (std::abs(got[i] - want[i]) > worst) {
                worst = std::abs(got[i] - want[i]);
                at = i;
            }
        // Rounded to nearest: half a level off at most, plus what float sums may lose. A byte
        // one level off is allowed only where the exact value lies that close to a tie.
        EXPECT_LE(worst, 0.5 + kFloatSlack)
            << c.name << ": byte " << at << " is " << int(got[at]) << ", want " << want[at];
    }
}

TEST(LanczosTaps, StayInsideTheSourceAndSumToOne) {
    const struct {
        uint32_t in, out;
    } cases[] = {{1, 1},  {1, 9},       {9, 1},     {2, 3},     {7, 7},
                 {10, 3}, {3840, 1920}, {13, 1000}, {1000, 13}, {5, 4}};
    for (const auto& c : cases) {
        const auto taps = details::lanczos3_taps(c.in, c.out);
        ASSERT_TRUE(taps) << c.in << " -> " << c.out;
        ASSERT_EQ(taps->first.size(), c.out);
        ASSERT_EQ(taps->weights.size(), std::size_t{c.out} * taps->taps);
        for (uint32_t i = 0; i < c.out; ++i) {
            ASSERT_LE(uint64_t{taps->first[i]} + taps->taps, c.in) << c.in << " -> " << c.out;
            double sum = 0;
            for (uint32_t k = 0; k < taps->taps; ++k) sum += taps->weights[i * taps->taps + k];
            EXPECT_NEAR(sum, 1.0, 1e-5) << c.in << " -> " << c.out << " output " << i;
        }
    }
    EXPECT_FALSE(details::lanczos3_taps(0, 4));
    EXPECT_FALSE(details::lanczos3_taps(4, 0));
}

}  // namespace
