#include "capture/pickable_windows.hpp"

#include <gtest/gtest.h>

#include "capture/fake_desktop_fixture.hpp"

namespace kelpmoor_test {
namespace {

using namespace kelpmoor_lib::capture;
using kelpmoor_lib::geometry::LogicalPoint;
using kelpmoor_lib::geometry::LogicalRect;

std::vector<uint32_t> ids(const std::vector<WindowInfo>& list) {
    std::vector<uint32_t> out;
    for (const auto& w : list) out.push_back(w.id);
    return out;
}

class PickableWindows : public ::testing::Test {
  protected:
    void SetUp() override { f.set_displays({display(1, {0, 0, 1920, 1080}, 1.0, true)}); }
    FakeDesktop f;
};

TEST_F(PickableWindows, ListLeavesOutMinimisedOwnSmallAndUnreadable) {
    auto minimised = window(3, {0, 0, 100, 100}, 3);
    minimised.minimised = true;
    auto no_z = window(8, {0, 0, 100, 100}, 0);
    no_z.z.reset();
    auto no_frame = window(9, {0, 0, 100, 100}, 9);
    no_frame.frame.reset();
    auto nameless = window(10, {0, 0, 100, 100}, 10, 0);  // no pid, no app, no title
    nameless.app.clear();
    nameless.title.clear();
    f.set_windows({
        window(1, {0, 0, 40, 40}, 1),  // exactly the minimum: kept
        window(2, {0, 0, 40, 39}, 2),  // one row short
        minimised,
        window(4, {0, 0, 39, 400}, 4),            // one column short
        window(5, {0, 0, 500, 500}, 5, kOwnPid),  // ours
        no_z,
        no_frame,
        nameless,
    });
    auto list = list_windows(f.desktop());
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(ids(*list), (std::vector<uint32_t>{10, 1}));
    EXPECT_EQ(list->front().app, "");
    EXPECT_EQ(list->front().pid, 0u);
}

TEST_F(PickableWindows, ListIsTopmostFirstAndStableOnEqualZ) {
    f.set_windows({window(1, {0, 0, 50, 50}, 2), window(2, {0, 0, 50, 50}, 7),
                   window(3, {0, 0, 50, 50}, 2), window(4, {0, 0, 50, 50}, 5)});
    EXPECT_EQ(ids(*list_windows(f.desktop())), (std::vector<uint32_t>{2, 4, 1, 3}));
    f.windows.list = std::unexpected(std::string("_NET_CLIENT_LIST"));
    EXPECT_EQ(display_text(list_windows(f.desktop()).error()),
              "Bildschirmaufnahme: _NET_CLIENT_LIST");
}

TEST_F(PickableWindows, FramesUseTheScaleOfTheNearestDisplay) {
    f.set_displays(
        {display(1, {0, 0, 1000, 1000}, 1.0, true), display(2, {1000, 0, 1000, 1000}, 2.0)});
    f.set_windows({
        window(1, {900, 0, 300, 100}, 3),   // mostly on display 2
        window(2, {800, 0, 300, 100}, 2),   // mostly on display 1
        window(3, {2500, 0, 100, 100}, 1),  // off every display, nearest is 2
    });
    auto list = list_windows(f.desktop());
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].frame, (LogicalRect{450, 0, 150, 50}));
    EXPECT_EQ((*list)[1].frame, (LogicalRect{800, 0, 300, 100}));
    EXPECT_EQ((*list)[2].frame, (LogicalRect{1250, 0, 50, 50}));
    // Without readable displays every divisor is 1.
    f.displays.result = std::unexpected(std::string("x"));
    EXPECT_EQ(list_windows(f.desktop())->front().frame, (LogicalRect{900, 0, 300, 100}));
}

TEST_F(PickableWindows, ActiveIsTheFocusedForeignWindowElseTheTopmost) {
    f.set_windows({window(1, {0, 0, 100, 100}, 1), window(2, {0, 0, 100, 100}, 2),
                   window(3, {0, 0, 300, 300}, 3, kOwnPid), window(4, {0, 0, 20, 20}, 4)});
    struct Case {
        std::expected<std::optional<uint32_t>, std::string> focus;
        uint32_t want;
    };
    const Case cases[] = {
        {std::optional<uint32_t>{1}, 1},
        {std::optional<uint32_t>{3}, 2},   // ours in front: the topmost other one
        {std::optional<uint32_t>{4}, 2},   // too small to offer
        {std::optional<uint32_t>{77}, 2},  // not in the list
        {std::optional<uint32_t>{}, 2},
        {std::unexpected(std::string("x")), 2},
    };
    for (const Case& c : cases) {
        f.windows.active = c.focus;
        auto active = active_window(f.desktop());
        ASSERT_TRUE(active.has_value());
        EXPECT_EQ(active->id, c.want);
    }
    f.set_windows({window(3, {0, 0, 300, 300}, 3, kOwnPid)});
    f.windows.active = std::optional<uint32_t>{3};
    EXPECT_EQ(display_text(active_window(f.desktop()).error()), "Kein passendes Fenster gefunden");
}

TEST_F(PickableWindows, CaptureByIdFindsTheWindowOrAnswersNoWindow) {
    f.set_displays({display(1, {0, 0, 1000, 1000}, 2.0, true)});
    f.set_windows({window(5, {10, 10, 64, 48}, 1)});
    f.stills.window_sizes[5] = {0, 0, 64, 48};
    auto still = capture_window(f.desktop(), 5);
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->image->width(), 64u);
    EXPECT_EQ(still->scale, 2.0);

    auto missing = capture_window(f.desktop(), 6);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(display_text(missing.error()), "Kein passendes Fenster gefunden");
    EXPECT_EQ(f.stills.window_grabs, std::vector<uint32_t>{5});

    f.stills.window_sizes.clear();
    EXPECT_EQ(display_text(capture_window(f.desktop(), 5).error()),
              "Bildschirmaufnahme: no window 5");
}

}  // namespace
}  // namespace kelpmoor_test
