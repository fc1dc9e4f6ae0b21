#include <gtest/gtest.h>

#include <string>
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
             return windows::open_overlay_window(h, 3, {10, 20, 300, 200}, 2.0, {});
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

}  // namespace
