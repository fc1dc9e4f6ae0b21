#include "windows/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace kelpmoor_lib::windows;

TEST(WindowGeometry, ThumbnailSizeFollowsTheAspect) {
    struct Case {
        double aspect, height;
    };
    const Case cases[] = {{0.1, 360}, {2.0, 170},          {0.5, 360},
                          {1.0, 300}, {std::nan(""), 360}, {-3, 360}};
    for (const auto& c : cases) EXPECT_EQ(thumbnail_size(c.aspect), (LogicalSize{260, c.height}));
}

TEST(WindowGeometry, ThumbnailSitsInsideTheAnchorsCorner) {
    EXPECT_EQ(thumbnail_position({0, 0, 1920, 1080}, {260, 170}), (LogicalPoint{1640, 890}));
    EXPECT_EQ(thumbnail_position({1920, 0, 1280, 720}, {260, 300}), (LogicalPoint{2920, 400}));
}

TEST(WindowGeometry, RecordingFrameGrowsAndIsClippedToTheDisplay) {
    const LogicalRect display{0, 0, 1920, 1080};
    EXPECT_EQ(recording_frame({100, 100, 200, 100}, display), (LogicalRect{96, 96, 208, 108}));
    EXPECT_EQ(recording_frame({0, 50, 200, 100}, display), (LogicalRect{0, 46, 204, 108}));
    EXPECT_EQ(recording_frame({0, 0, 1920, 1080}, display), display);
}

TEST(WindowGeometry, RecordingBarBelowAboveOrInside) {
    const LogicalRect display{0, 0, 1920, 1080};
    // Room below: 12 under the frame, centred.
    EXPECT_EQ(recording_bar({100, 100, 400, 200}, display), (LogicalRect{185, 316, 230, 48}));
    // Near the bottom: 12 above the frame.
    EXPECT_EQ(recording_bar({100, 900, 400, 150}, display), (LogicalRect{185, 836, 230, 48}));
    // As tall as the display: inside the region, 12 above its lower edge.
    EXPECT_EQ(recording_bar({0, 0, 1920, 1080}, display), (LogicalRect{845, 1020, 230, 48}));
    // Centring is kept inside the display.
    EXPECT_EQ(recording_bar({0, 100, 50, 50}, display).x, 0);
    EXPECT_EQ(recording_bar({1900, 100, 20, 50}, display).x, 1690);
    // A display narrower than the bar: its left edge.
    EXPECT_EQ(recording_bar({10, 10, 50, 50}, {0, 0, 200, 600}).x, 0);
}

}  // namespace
