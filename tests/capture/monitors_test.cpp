#include "capture/monitors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/fake_desktop_fixture.hpp"

namespace kelpmoor_test {
namespace {

using namespace kelpmoor_lib::capture;
using kelpmoor_lib::geometry::LogicalPoint;
using kelpmoor_lib::geometry::LogicalRect;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The still rule (monitor_frame) and the rectangle rule (monitor_rect) differ below 1.
TEST(ScaleRules, FrameAndRectDivisors) {
    struct Case {
        std::optional<double> scale;
        double frame_divisor;
        std::optional<double> rect_divisor;  // none: monitor_rect answers none
    };
    const Case cases[] = {
        {1.5, 1.5, 1.5},
        {2.0, 2.0, 2.0},
        {0.75, 0.75, 1.0},
        {0.0, 1.0, 1.0},
        {-2.0, 1.0, 1.0},
        {kNaN, 1.0, 1.0},
        {std::nullopt, 1.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale ? std::to_string(*c.scale) : "unreadable");
        const auto d = display(7, {2560, 300, 1920, 1200}, c.scale, true);
        auto frame = monitor_frame(d);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(*frame, (LogicalRect{2560 / c.frame_divisor, 300 / c.frame_divisor,
                                       1920 / c.frame_divisor, 1200 / c.frame_divisor}));
        auto rect = monitor_rect(d);
        ASSERT_EQ(rect.has_value(), c.rect_divisor.has_value());
        if (rect) {
            const double r = *c.rect_divisor;
            EXPECT_EQ(*rect, (MonitorArea{{2560 / r, 300 / r, 1920 / r, 1200 / r}, true}));
        }
    }
}

TEST(ScaleRules, RightDisplayAtFractionalScaleStartsAtLogicalX) {
    const auto frame = monitor_frame(display(2, {2560, 0, 3840, 2160}, 1.5));
    ASSERT_TRUE(frame.has_value());
    EXPECT_DOUBLE_EQ(frame->x, 2560.0 / 1.5);
    EXPECT_NEAR(frame->x, 1706.6667, 1e-4);
}

TEST(MonitorFrame, UnreadableGeometryIsSystemError) {
    platform::Display d = display(3, {});
    d.rect = std::unexpected(std::string("weg"));
    auto frame = monitor_frame(d);
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(display_text(frame.error()), "Bildschirmaufnahme: weg");
    EXPECT_FALSE(monitor_rect(d).has_value());
}

TEST(MonitorArea, UnreadablePrimaryFlagCountsAsNotPrimary) {
    auto r = monitor_rect(display(1, {0, 0, 100, 100}, 1.0, std::nullopt));
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->primary);
}

TEST(MonitorRectAt, EdgesPrimaryAndFallback) {
    FakeDesktop f;
    // Left display 0..1920 and primary, right one 1920..3840.
    const auto left = display(1, {0, 0, 1920, 1080}, 1.0, true);
    const auto right = display(2, {1920, 0, 1920, 1080}, 1.0, false);
    struct Case {
        LogicalPoint p;
        LogicalRect want;
    };
    const LogicalRect l{0, 0, 1920, 1080}, r{1920, 0, 1920, 1080};
    const Case cases[] = {
        {{0, 0}, l},       {{1919.5, 1079.9}, l},
        {{1920, 0}, r},     // the left edge belongs to the display
        {{3840, 10}, l},    // the right edge does not: no neighbour, so the primary display
        {{3000, 1080}, l},  // nor does the bottom edge
        {{-0.1, 10}, l},
    };
    f.set_displays({left, right});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(monitor_rect_at(f.desktop(), c.p), c.want);
    }
    // Without a primary display the point off every display falls back.
    f.set_displays({right});
    EXPECT_EQ(monitor_rect_at(f.desktop(), {5000, 5}), kFallbackRect);
    // A display whose scale cannot be read is skipped.
    f.set_displays({display(1, {0, 0, 1920, 1080}, std::nullopt, true)});
    EXPECT_EQ(monitor_rect_at(f.desktop(), {10, 10}), kFallbackRect);
    f.set_displays({});
    EXPECT_EQ(monitor_rect_at(f.desktop(), {10, 10}), (LogicalRect{0, 0, 1280, 800}));
    f.displays.result = std::unexpected(std::string("kaputt"));
    EXPECT_EQ(monitor_rect_at(f.desktop(), {10, 10}), kFallbackRect);
}

TEST(CursorPosition, LogicalOnItsDisplayAndZeroWhenUnreadable) {
    FakeDesktop f;
    f.set_displays({display(1, {0, 0, 1000, 1000}, 1.0), display(2, {1000, 0, 2000, 2000}, 2.0),
                    display(3, {3000, 0, 100, 100}, 0.0)});
    struct Case {
        geometry::PhysicalPoint p;
        LogicalPoint want;
    };
    const Case cases[] = {
        {{500, 500}, {500, 500}},
        {{1000, 300}, {500, 150}},     // on the scale-2 display
        {{3050, 50}, {3050, 50}},      // scale 0 counts as 1
        {{9000, 9000}, {9000, 9000}},  // on no display
    };
    for (const Case& c : cases) {
        f.pointer.result = c.p;
        EXPECT_EQ(cursor_position(f.desktop()), c.want);
    }
    f.pointer.result = std::unexpected(std::string("kein Zeiger"));
    EXPECT_EQ(cursor_position(f.desktop()), (LogicalPoint{0, 0}));
}

TEST(PrimaryMonitor, FirstFlaggedSkippingUnreadableFlags) {
    FakeDesktop f;
    f.set_displays({display(1, {}, 1.0, std::nullopt), display(2, {}, 1.0, false),
                    display(3, {}, 1.0, true), display(4, {}, 1.0, true)});
    auto p = primary_monitor(f.desktop());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->id, 3u);

    f.set_displays({display(1, {}, 1.0, std::nullopt), display(2, {}, 1.0, false)});
    ASSERT_FALSE(primary_monitor(f.desktop()).has_value());
    EXPECT_EQ(display_text(primary_monitor(f.desktop()).error()), "Kein Bildschirm gefunden");

    f.displays.result = std::unexpected(std::string("RRGetMonitors"));
    EXPECT_EQ(display_text(primary_monitor(f.desktop()).error()),
              "Bildschirmaufnahme: RRGetMonitors");
}

TEST(MonitorUnderCursor, IdAndFrameOfTheDisplayFound) {
    FakeDesktop f;
    f.set_displays(
        {display(10, {0, 0, 1920, 1080}, 1.0, true), display(11, {1920, 0, 3000, 2000}, 1.5)});
    f.pointer.result = geometry::PhysicalPoint{2000, 10};
    auto m = monitor_under_cursor(f.desktop());
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->display_id, 11u);
    EXPECT_EQ(m->frame, (LogicalRect{1280, 0, 2000, 2000.0 / 1.5}));
    f.pointer.result = geometry::PhysicalPoint{-5, -5};
    EXPECT_EQ(monitor_under_cursor(f.desktop())->display_id, 10u);
}

}  // namespace
}  // namespace kelpmoor_test
