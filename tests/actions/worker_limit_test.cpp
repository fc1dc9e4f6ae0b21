// The limit on CPU-heavy capture work, with the real runner held at one turn: a press reads the
// screen at once, only the encoding and saving wait, and what waits for the user (a dialog)
// holds neither a capture nor the recording control.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "action/action.hpp"
#include "actions/runner.hpp"
#include "actions/session.hpp"
#include "fakes/fake_program.hpp"
#include "threads/runner.hpp"
#include "threads/threads.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using action::Action;

// Long enough for a loaded machine; a fault shows as this bound running out.
constexpr auto kPatience = 60s;

bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A gate the test opens: what waits at it waits until then.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool reached = false;
    void pass() {
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    bool wait_reached() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return reached; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// One 64 x 48 display under the pointer; captures are only stored (no copy, save or window).
struct Limited : kelpmoor_test::FakeProgram {
    Limited() {
        displays.result =
            std::vector<platform::Display>{{.id = 1,
                                            .name = "A",
                                            .rect = geometry::PhysicalRect{0, 0, 64, 48},
                                            .primary = true,
                                            .scale = 1.0}};
        change_settings([](settings::Settings& s) {
            s.afterCapture.copy = false;
            s.afterCapture.save = false;
            s.afterCapture.show = false;
        });
    }
    ~Limited() {
        dialog.release();
        EXPECT_TRUE(threads::wait_at_quit(kPatience));
        // The dialog's thread is not counted for quit: its told failure is its last step.
        if (dialog_opened) {
            EXPECT_TRUE(eventually([&] { return told("kein Dialog"); }));
        }
    }
    bool told(const std::string& body) {
        for (const auto& n : notifications())
            if (n.body == body) return true;
        return false;
    }
    std::size_t grabs() {
        std::lock_guard lock(stills.grabs_mutex);
        return stills.display_grabs.size();
    }
    void open_dialog() {
        host.while_choosing = [this] { dialog.pass(); };
        host.image_choice = std::unexpected(std::string("kein Dialog"));
        dialog_opened = true;
        actions::dispatch_action(limited, Action::OpenFile);
        ASSERT_TRUE(dialog.wait_reached());
    }

    threads::SystemRunner runner{1};
    actions::Program limited = record(desktop(), input, clipboard, host, runner, hotkeys);
    Gate dialog;
    bool dialog_opened = false;
};

TEST(WorkerLimit, AnOpenDialogKeepsNoCaptureFromHappening) {
    Limited p;
    p.open_dialog();
    actions::dispatch_action(p.limited, Action::CaptureFullscreen);
    ASSERT_TRUE(eventually([&] { return p.shots.current_info().has_value(); }))
        << "the capture waited for the dialog";
    EXPECT_EQ(p.grabs(), 1u);
}

// The user may leave the dialog open: a quit does not wait for it.
TEST(WorkerLimit, AnOpenDialogHoldsUpNoQuit) {
    Limited p;
    p.open_dialog();
    EXPECT_TRUE(threads::wait_at_quit(0ms));
}

TEST(WorkerLimit, AnOpenDialogKeepsNoRecordingFromBeingPreparedOrCancelled) {
    Limited p;
    p.open_dialog();
    actions::dispatch_action(p.limited, Action::RecordFullscreen);
    ASSERT_TRUE(eventually([&] {
        return p.session.recording_state() == recording::RecordingState::Prepared;
    })) << "the recording control waited for the dialog";
    actions::dispatch_action(p.limited, Action::RecordCancel);
    EXPECT_TRUE(
        eventually([&] { return p.session.recording_state() == recording::RecordingState::Idle; }));
}

// While the one turn is taken, every press of a burst still reads the screen at once; their
// deliveries follow when the turn is free, all of them.
TEST(WorkerLimit, ABurstsPicturesAreTakenAtTheirPress) {
    Limited p;
    constexpr std::size_t kPresses = 5;
    auto held = p.runner.cpu().line_up();
    ASSERT_TRUE(held);
    held->wait();
    for (std::size_t i = 0; i < kPresses; ++i)
        actions::dispatch_action(p.limited, Action::CaptureFullscreen);
    ASSERT_TRUE(eventually([&] { return p.grabs() == kPresses; }));
    EXPECT_FALSE(p.shots.current_info().has_value()) << "a delivery ran past the limit";
    held.reset();
    ASSERT_TRUE(threads::wait_at_quit(kPatience));
    EXPECT_EQ(p.shots.current_info()->id, kPresses);
}

// The pictures that wait are bounded: a press beyond them is refused and told, not read.
TEST(WorkerLimit, APressBeyondTheWaitingOnesIsRefusedAndTold) {
    Limited p;
    const std::size_t waiting = threads::kMostWaitingCaptures;
    auto held = p.runner.cpu().line_up();
    ASSERT_TRUE(held);
    held->wait();
    for (std::size_t i = 0; i < waiting; ++i)
        actions::dispatch_action(p.limited, Action::CaptureFullscreen);
    ASSERT_TRUE(eventually([&] { return p.grabs() == waiting; }));
    actions::dispatch_action(p.limited, Action::CaptureFullscreen);
    ASSERT_TRUE(eventually([&] { return !p.notifications().empty(); }));
    const auto told = p.notifications();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, "Aufnahme fehlgeschlagen");
    EXPECT_EQ(told[0].body, "Zu viele Aufnahmen warten auf das Speichern");
    EXPECT_EQ(p.grabs(), waiting);
    held.reset();
    ASSERT_TRUE(threads::wait_at_quit(kPatience));
    EXPECT_EQ(p.grabs(), waiting);
}

}  // namespace
