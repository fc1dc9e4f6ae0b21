// Where a window maximized over a display's work area lies, and the content's place on it.
#include "shell/work_area_cover.hpp"

#include <gtest/gtest.h>

namespace kelpmoor_lib::shell::detail {
namespace {

using geometry::LogicalPoint;
using geometry::LogicalRect;
using geometry::LogicalSize;

// The expected origin is the display's origin plus what the cover lacks in size. With the dock,
// 1920 - 1856 = 64 and 1080 - 1048 = 32; on the display above, -1080 + 32 = -1048. A cover larger
// than the display would give 1920 - 2000 = -80, but the shift stops at 0.
TEST(WorkAreaCover, WhatTheWorkAreaLacksLiesAtTheTopAndLeft) {
    struct Case {
        const char* what;
        LogicalRect display;
        LogicalSize cover;
        LogicalPoint origin;
    } cases[] = {
        {"the top bar alone", {0, 0, 1920, 1080}, {1920, 1048}, {0, 32}},
        {"no panel", {0, 0, 1920, 1080}, {1920, 1080}, {0, 0}},
        {"the top bar and a dock on the left", {0, 0, 1920, 1080}, {1856, 1048}, {64, 32}},
        {"a second display right of the first", {1920, 0, 2560, 1440}, {2560, 1408}, {1920, 32}},
        {"a display above the first", {0, -1080, 1920, 1080}, {1920, 1048}, {0, -1048}},
        {"a window not maximized yet, larger than the display",
         {0, 0, 1920, 1080},
         {2000, 1200},
         {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(cover_origin(c.display, c.cover), c.origin) << c.what;
}

// The cover's origin is subtracted from the desktop position: 516 - 32 = 484. A frame under the
// top bar keeps its negative place, 10 - 32 = -22, and its full height. Fractions go to the
// nearest pixel: 10.4 - 0.2 = 10.2 becomes 10, and a width of 99.6 becomes 100.
TEST(WorkAreaCover, ContentLiesAtItsDesktopPlace) {
    struct Case {
        const char* what;
        LogicalRect rect;
        LogicalPoint origin;
        cairo_rectangle_int_t in;
    } cases[] = {
        {"the bar below a region, under the top bar",
         {385, 516, 230, 48},
         {0, 32},
         {385, 484, 230, 48}},
        {"a frame reaching under the top bar", {296, 10, 408, 308}, {0, 32}, {296, -22, 408, 308}},
        {"on a second display", {2000, 100, 230, 48}, {1920, 32}, {80, 68, 230, 48}},
        {"whole pixels", {10.4, 20.6, 99.6, 48.2}, {0.2, 0}, {10, 21, 100, 48}},
    };
    for (const auto& c : cases) {
        const cairo_rectangle_int_t got = in_cover(c.rect, c.origin);
        EXPECT_EQ(got.x, c.in.x) << c.what;
        EXPECT_EQ(got.y, c.in.y) << c.what;
        EXPECT_EQ(got.width, c.in.width) << c.what;
        EXPECT_EQ(got.height, c.in.height) << c.what;
    }
}

}  // namespace
}  // namespace kelpmoor_lib::shell::detail
