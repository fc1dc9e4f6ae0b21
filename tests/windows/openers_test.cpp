#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_window_host.hpp"
#include "windows/windows.hpp"

namespace {

using namespace kelpmoor_lib;

// Two deliveries at the same moment: the second asks for the window just after the first made
// it. Each opener takes or makes its window in one step, so both succeed on one window.
TEST(Openers, ASecondOpenerMeanwhileTakesTheWindowTheFirstMade) {
    struct Case {
        const char* label;
        windows::Result (*open)(platform::WindowHost&);
    };
    const Case cases[] = {
        {"editor", [](platform::WindowHost& h) { return windows::open_editor_window(h, false); }},
        {"thumbnail",
         [](platform::WindowHost& h) {
             return windows::open_thumbnail_window(h, {0, 0, 800, 600}, 1.5);
         }},
        {"settings",
         [](platform::WindowHost& h) { return windows::open_settings_window(h, std::nullopt); }},
        {"welcome", [](platform::WindowHost& h) { return windows::open_welcome_window(h); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        kelpmoor_test::Journal journal;
        kelpmoor_test::FakeWindowHost host(journal);
        windows::Result second;
        bool raced = false;
        host.after_lookup = [&](const std::string& label) {
            if (raced || label != c.label) return;
            raced = true;
            second = c.open(host);
        };
        const auto first = c.open(host);
        EXPECT_TRUE(first) << first.error();
        EXPECT_TRUE(second) << second.error();
        EXPECT_EQ(host.window_labels(), std::vector<std::string>{c.label});
    }
}

// The settings window opened on a tab: a new one gets the tab in its address, an open one the
// event; an event that cannot be sent is the opener's error.
TEST(Openers, TheSettingsTabGoesByAddressOrByEventAndItsFailureIsReturned) {
    kelpmoor_test::Journal journal;
    kelpmoor_test::FakeWindowHost host(journal);
    ASSERT_TRUE(windows::open_settings_window(host, "updates"));
    EXPECT_EQ(host.window("settings")->options.query, "tab=updates");
    EXPECT_TRUE(host.events().empty());

    ASSERT_TRUE(windows::open_settings_window(host, "updates"));
    ASSERT_EQ(host.events().size(), 1u);
    EXPECT_EQ(host.events()[0].payload, "\"updates\"");

    host.fail("emit", "the main loop has ended");
    const auto failed = windows::open_settings_window(host, "updates");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "the main loop has ended");
}

// From a worker, each window an opener opens or changes costs one trip to the main loop,
// whatever the opener sets on it, and ends in the state asked for.
TEST(Openers, EachWindowCostsAWorkerOneMainLoopTrip) {
    struct Case {
        const char* name;
        const char* open_before;  // a window already open, hidden
        windows::Result (*open)(platform::WindowHost&);
        int trips;
        const char* shown;  // the window visible afterwards
    };
    const Case cases[] = {
        {"new editor", nullptr,
         [](platform::WindowHost& h) { return windows::open_editor_window(h, true); }, 1, "editor"},
        {"hidden editor", "editor",
         [](platform::WindowHost& h) { return windows::open_editor_window(h, true); }, 1, "editor"},
        {"preview", nullptr,
         [](platform::WindowHost& h) {
             return windows::open_thumbnail_window(h, {0, 0, 800, 600}, 1.5);
         },
         1, "thumbnail"},
        {"settings", "settings",
         [](platform::WindowHost& h) { return windows::open_settings_window(h, std::nullopt); }, 1,
         "settings"},
        {"overlay", nullptr,
         [](platform::WindowHost& h) {
             return windows::open_overlay_window(h, 3, {10, 20, 300, 200}, 2.0);
         },
         1, nullptr},
        {"recording", nullptr,
         [](platform::WindowHost& h) {
             return windows::open_recording_windows(h, {100, 100, 200, 100}, {0, 0, 800, 600});
         },
         2, "recording-bar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelpmoor_test::Journal journal;
        kelpmoor_test::FakeWindowHost host(journal);
        if (c.open_before) host.add_window(c.open_before, false);
        host.main_thread = false;
        const auto opened = c.open(host);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(host.main_loop_waits(), c.trips);
        if (c.shown) {
            EXPECT_TRUE(host.window(c.shown)->visible);
        }
    }
}

// A pin opens at the largest zoom up to 100 % whose window fits the work area of the display
// under the pointer (fitted when none does), centred on the pointer; one made smaller stays
// inside the work area.
TEST(Openers, APinOpensAtTheZoomThatFitsTheWorkArea) {
    struct Case {
        const char* name;
        geometry::LogicalSize image;
        geometry::LogicalPoint pointer;
        std::optional<geometry::LogicalRect> work_area;
        std::pair<int, int> position, size;
    };
    const Case cases[] = {
        {"small shot", {400, 300}, {500, 300}, {{0, 0, 1920, 1080}}, {300, 150}, {400, 300}},
        {"small shot near the edge stays on the pointer",
         {400, 300},
         {1900, 1070},
         {{0, 0, 1920, 1080}},
         {1700, 920},
         {400, 300}},
        {"shot exactly the work area",
         {1920, 1040},
         {960, 560},
         {{0, 40, 1920, 1040}},
         {0, 40},
         {1920, 1040}},
        {"full-screen shot under a top panel",
         {1920, 1080},
         {960, 540},
         {{0, 32, 1920, 1048}},
         {480, 270},
         {960, 540}},
        {"reduced pin near the corner is kept inside",
         {1920, 1080},
         {1900, 1000},
         {{0, 0, 1920, 1040}},
         {960, 500},
         {960, 540}},
        {"4K shot on a 1080p work area",
         {3840, 2160},
         {960, 540},
         {{0, 0, 1920, 1040}},
         {36, 0},
         {1849, 1040}},
        {"second display",
         {2560, 1440},
         {2000, 100},
         {{1920, 0, 2560, 1400}},
         {1920, 0},
         {1280, 720}},
        {"tiny work area", {800, 600}, {150, 100}, {{0, 0, 300, 200}}, {17, 0}, {267, 200}},
        {"no display", {3840, 2160}, {960, 540}, std::nullopt, {-960, -540}, {3840, 2160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelpmoor_test::Journal journal;
        kelpmoor_test::FakeWindowHost host(journal);
        host.work_area = c.work_area;
        const auto opened = windows::open_pin_window(host, 4, c.image, c.pointer);
        ASSERT_TRUE(opened) << opened.error();
        const auto pin = host.window("pin-4");
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->position, c.position);
        EXPECT_EQ(pin->size, c.size);
    }
}

// A pin is not on the screen before its page has drawn the image (it would show black first):
// it opens hidden and its page's word shows it. The word from any other window shows nothing.
TEST(Openers, APinIsShownOnlyByItsPagesWord) {
    kelpmoor_test::Journal journal;
    kelpmoor_test::FakeWindowHost host(journal);
    host.add_window("editor", false);
    ASSERT_TRUE(windows::open_pin_window(host, 4, {3840, 2160}, {960, 540}));
    EXPECT_FALSE(host.window("pin-4")->visible);
    EXPECT_TRUE(journal.starting("show ").empty());

    ASSERT_TRUE(windows::show_pin_window(host, "editor"));
    EXPECT_FALSE(host.window("editor")->visible);
    ASSERT_TRUE(windows::show_pin_window(host, "pin-4"));
    EXPECT_TRUE(host.window("pin-4")->visible);

    const auto gone = windows::show_pin_window(host, "pin-5");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "window pin-5 not found");
}

}  // namespace
