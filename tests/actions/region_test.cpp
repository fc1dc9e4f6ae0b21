#include "actions/region.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kelpmoor_lib::actions::clip_to_display;
using kelpmoor_lib::actions::to_pixel_rect;
using kelpmoor_lib::geometry::LogicalRect;
using kelpmoor_lib::image::PixelRect;

TEST(Region, LogicalToPixels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        LogicalRect rect;
        double scale;
        PixelRect want;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, 1.0, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, 2.0, {20, 40, 60, 80}},       // same region, twice the pixels
        {{0.25, 0.5, 1.25, 2.5}, 2.0, {1, 1, 3, 5}},     // halves round away from zero
        {{-3, 4, 5, 6}, 1.0, {0, 4, 5, 6}},              // negative becomes 0
        {{nan, 1, nan, 1}, 1.0, {0, 1, 0, 1}},           // NaN becomes 0
        {{1e12, 0, 1, 1}, 1.0, {4294967295u, 0, 1, 1}},  // limited to u32
    };
    for (const auto& c : cases) EXPECT_EQ(to_pixel_rect(c.rect, c.scale), c.want);
}

TEST(Region, ClippedToTheDisplay) {
    struct Case {
        LogicalRect rect;
        LogicalRect want;
    };
    // A display of 1280 x 800 logical pixels.
    const Case cases[] = {
        {{100, 100, 200, 100}, {100, 100, 200, 100}},   // inside: unchanged
        {{1200, 700, 200, 200}, {1200, 700, 80, 100}},  // cut at the right and bottom edges
        {{-50, -20, 100, 100}, {0, 0, 50, 80}},         // cut at the left and top edges
        {{1500, 100, 100, 100}, {1280, 100, 0, 100}},   // beside the display: nothing left
        {{10, 10, -5, 10}, {0, 10, 0, 10}},
    };
    for (const auto& c : cases) EXPECT_EQ(clip_to_display(c.rect, 1280, 800), c.want);
}

}  // namespace
