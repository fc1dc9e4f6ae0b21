#include "capture/monitor_shots.hpp"

#include <gtest/gtest.h>

#include "capture/fake_desktop_fixture.hpp"

namespace kelpmoor_test {
namespace {

using namespace kelpmoor_lib::capture;
using kelpmoor_lib::geometry::LogicalPoint;
using kelpmoor_lib::geometry::LogicalRect;

class MonitorShots : public ::testing::Test {
  protected:
    void SetUp() override {
        f.set_displays(
            {display(1, {0, 0, 200, 100}, 1.0, true), display(2, {200, 0, 300, 150}, 1.5)});
    }
    FakeDesktop f;
};

TEST_F(MonitorShots, UnderCursorTakesThatDisplayElseThePrimary) {
    f.pointer.result = geometry::PhysicalPoint{250, 20};
    auto shot = capture_monitor_under_cursor(f.desktop());
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->display_id, 2u);
    EXPECT_EQ(shot->image->width(), 300u);  // physical pixels
    EXPECT_EQ(shot->image->height(), 150u);
    EXPECT_EQ(shot->scale, 1.5);
    EXPECT_EQ(shot->frame, (LogicalRect{200 / 1.5, 0, 200, 100}));

    f.pointer.result = geometry::PhysicalPoint{500, 0};  // right edge of display 2: on none
    shot = capture_monitor_under_cursor(f.desktop());
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->display_id, 1u);
}

TEST_F(MonitorShots, UnderCursorFailures) {
    // Pointer on no display and no primary, an empty list, a failing list: NoDisplay.
    f.pointer.result = geometry::PhysicalPoint{-1, 0};
    f.set_displays({display(1, {0, 0, 200, 100}, 1.0, false)});
    EXPECT_EQ(display_text(capture_monitor_under_cursor(f.desktop()).error()),
              "Kein Bildschirm gefunden");
    f.set_displays({});
    EXPECT_EQ(display_text(capture_monitor_under_cursor(f.desktop()).error()),
              "Kein Bildschirm gefunden");
    f.displays.result = std::unexpected(std::string("RandR fehlt"));
    EXPECT_EQ(display_text(capture_monitor_under_cursor(f.desktop()).error()),
              "Kein Bildschirm gefunden");
    // An unreadable pointer is a System error; cursor_position would answer (0, 0) instead.
    f.pointer.result = std::unexpected(std::string("QueryPointer"));
    EXPECT_EQ(display_text(capture_monitor_under_cursor(f.desktop()).error()),
              "Bildschirmaufnahme: QueryPointer");
    EXPECT_TRUE(f.stills.display_grabs.empty());
}

TEST_F(MonitorShots, ByIdFallsBackToTheDisplayUnderThePointer) {
    f.pointer.result = geometry::PhysicalPoint{210, 10};
    EXPECT_EQ(capture_monitor_by_id(f.desktop(), 1)->display_id, 1u);
    EXPECT_EQ(capture_monitor_by_id(f.desktop(), 99)->display_id, 2u);  // unplugged
    f.displays.result = std::unexpected(std::string("weg"));
    EXPECT_EQ(display_text(capture_monitor_by_id(f.desktop(), 1).error()),
              "Bildschirmaufnahme: weg");
}

TEST_F(MonitorShots, AllInListOrderAndTheFirstFailureEndsIt) {
    auto all = capture_all_monitors(f.desktop());
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].display_id, 1u);
    EXPECT_EQ((*all)[1].display_id, 2u);

    f.stills.display_grabs.clear();
    f.stills.display_errors[1] = "ShmGetImage";
    auto failed = capture_all_monitors(f.desktop());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(display_text(failed.error()), "Bildschirmaufnahme: ShmGetImage");
    EXPECT_EQ(f.stills.display_grabs, std::vector<uint32_t>{1});  // nothing after the failure

    f.set_displays({});
    EXPECT_TRUE(capture_all_monitors(f.desktop())->empty());
}

TEST_F(MonitorShots, UnreadableGeometryFailsBeforeAnyGrab) {
    platform::Display broken = display(3, {});
    broken.rect = std::unexpected(std::string("Geometrie"));
    f.set_displays({broken});
    auto all = capture_all_monitors(f.desktop());
    ASSERT_FALSE(all.has_value());
    EXPECT_EQ(display_text(all.error()), "Bildschirmaufnahme: Geometrie");
    EXPECT_TRUE(f.stills.display_grabs.empty());
}

}  // namespace
}  // namespace kelpmoor_test
