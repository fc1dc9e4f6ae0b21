#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/logical.hpp"
#include "geometry/physical.hpp"
#include "geometry/scale.hpp"

namespace {

using namespace kelpmoor_lib::geometry;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Geometry, ScaledPixelsRoundHalvesAwayAndClamp) {
    struct Case {
        double v, scale;
        int want;
    };
    const Case cases[] = {
        {1920, 1.5, 2880},     {1280, 1.5, 1920},
        {0.5, 1, 1},           {-0.5, 1, -1},
        {2.5, 1, 3},           {-2.5, 1, -3},
        {1e12, 1, 2147483647}, {-1e12, 1, -2147483647 - 1},
        {kNan, 1, 0},          {kInf, 1, 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(scaled_pixels(c.v, c.scale), c.want) << c.v;
}

TEST(Geometry, LogicalToPixels) {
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
        {{kNan, 1, kNan, 1}, 1.0, {0, 1, 0, 1}},         // NaN becomes 0
        {{1e12, 0, 1, 1}, 1.0, {4294967295u, 0, 1, 1}},  // limited to u32
    };
    for (const auto& c : cases) EXPECT_EQ(to_pixel_rect(c.rect, c.scale), c.want);
}

TEST(Geometry, ClippedToAnArea) {
    struct Case {
        LogicalRect rect;
        LogicalRect want;
    };
    // An area of 1280 x 800 logical pixels.
    const Case cases[] = {
        {{100, 100, 200, 100}, {100, 100, 200, 100}},   // inside: unchanged
        {{1200, 700, 200, 200}, {1200, 700, 80, 100}},  // cut at the right and bottom edges
        {{-50, -20, 100, 100}, {0, 0, 50, 80}},         // cut at the left and top edges
        {{1500, 100, 100, 100}, {1280, 100, 0, 100}},   // beside the area: nothing left
        {{10, 10, -5, 10}, {0, 10, 0, 10}},
    };
    for (const auto& c : cases) EXPECT_EQ(clip_to(c.rect, {1280, 800}), c.want);
}

// A region dragged past a display's left edge keeps its visible part at its true width.
TEST(Geometry, DisplayPixelsTakeOnlyThePartOnTheDisplay) {
    EXPECT_EQ(display_pixels({-50, 10, 150, 20}, {1280, 800}, 2.0), (PixelRect{0, 20, 200, 40}));
    EXPECT_EQ(display_pixels({1200, 0, 200, 10}, {1280, 800}, 1.5), (PixelRect{1800, 0, 120, 15}));
}

TEST(Geometry, ContainsHoldsTheLeftAndTopEdgesOnly) {
    const LogicalRect logical{10, 20, 30, 40};
    const PhysicalRect physical{10, 20, 30, 40};
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true},  {39, 59, true}, {40, 30, false},
                          {20, 60, false}, {9, 30, false}, {20, 19, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(logical.contains({c.x, c.y}), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(physical.contains({int32_t(c.x), int32_t(c.y)}), c.inside) << c.x << "," << c.y;
    }
    EXPECT_FALSE(logical.contains({kNan, 30}));
    // No overflow at the edge of the coordinate range.
    const PhysicalRect far{2147483000, 0, 4294967295u, 1};
    EXPECT_TRUE(far.contains({2147483647, 0}));
}

TEST(Geometry, OverlapNeedsMoreThanAnEdge) {
    const LogicalRect r{0, 0, 100, 100};
    EXPECT_TRUE(r.overlaps({99, 99, 10, 10}));
    EXPECT_FALSE(r.overlaps({100, 0, 10, 10}));   // touching edges
    EXPECT_FALSE(r.overlaps({-10, 50, 10, 10}));  // touching the left edge
}

}  // namespace
