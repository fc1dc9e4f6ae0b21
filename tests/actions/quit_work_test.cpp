// The quit's wait for capture work, with the real runner: what is done in time is not
// mentioned; the presses whose captures are not done when the bound ends are told by time.

#include "actions/quit_work.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "action/action.hpp"
#include "actions/runner.hpp"
#include "fakes/fake_program.hpp"
#include "threads/runner.hpp"
#include "threads/threads.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;

constexpr auto kPatience = 60s;

std::chrono::system_clock::time_point local_time(int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 3;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(QuitWork, TheUnsavedPressesAreNamedByTheirTime) {
    const struct {
        std::vector<std::chrono::system_clock::time_point> pressed;
        const char* text;
    } cases[] = {
        {{local_time(9, 5, 7)}, "Aufnahme von 09:05:07"},
        {{local_time(9, 5, 7), local_time(23, 59, 59)}, "Aufnahmen von 09:05:07, 23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(actions::unsaved_captures_text(c.pressed), c.text);
}

// Two presses, the first held in its delivery (its editor does not open), the second waiting
// for the one turn: a quit whose bound ends names both; once they finish, a quit waits for
// nothing and tells nothing.
TEST(QuitWork, ThePressesNotSavedWhenTheBoundEndsAreTold) {
    kelpmoor_test::FakeProgram p;
    p.displays.result = std::vector<platform::Display>{{.id = 1,
                                                        .name = "A",
                                                        .rect = geometry::PhysicalRect{0, 0, 8, 6},
                                                        .primary = true,
                                                        .scale = 1.0}};
    p.change_settings([](settings::Settings& s) {
        s.afterCapture.copy = false;
        s.afterCapture.save = false;
        s.afterCapture.show = true;
    });
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, open = false;
    p.host.after = [&](const std::string& operation, const std::string&) {
        if (operation != "create") return;
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    };
    threads::SystemRunner runner(1);
    auto program = p.record(p.desktop(), p.input, p.clipboard, p.host, runner, p.hotkeys);
    actions::dispatch_action(program, action::Action::CaptureFullscreen);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return held; }));
    }
    actions::dispatch_action(program, action::Action::CaptureFullscreen);
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (runner.cpu().unfinished().size() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(2ms);

    EXPECT_FALSE(actions::finish_work_for_quit(program, 20ms));
    const auto told = p.notifications();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, "Nicht gespeichert");
    EXPECT_EQ(told[0].body, actions::unsaved_captures_text(runner.cpu().unfinished()));
    EXPECT_TRUE(told[0].body.starts_with("Aufnahmen von ")) << told[0].body;

    {
        std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    EXPECT_TRUE(actions::finish_work_for_quit(program, kPatience));
    EXPECT_EQ(p.notifications().size(), 1u);
    EXPECT_TRUE(runner.cpu().unfinished().empty());
}

}  // namespace
