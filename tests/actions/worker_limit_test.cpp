// The limit on CPU-heavy capture work, with the real runner held at one turn: a press reads the
// screen at once, only the encoding and saving wait, and what waits for the user (a dialog)
// holds neither a capture nor the recording control.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// One display of that size under the pointer; captures are only stored (no copy, save or
// window).
void one_display_storing_only(kelpmoor_test::FakeProgram& p, uint32_t width, uint32_t height) {
    p.displays.result =
        std::vector<platform::Display>{{.id = 1,
                                        .name = "A",
                                        .rect = geometry::PhysicalRect{0, 0, width, height},
                                        .primary = true,
                                        .scale = 1.0}};
    p.change_settings([](settings::Settings& s) {
        s.afterCapture.copy = false;
        s.afterCapture.save = false;
        s.afterCapture.show = false;
    });
}

// One 64 x 48 display, the system's runner at one turn.
struct Limited : kelpmoor_test::FakeProgram {
    Limited() { one_display_storing_only(*this, 64, 48); }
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
    auto held = p.runner.cpu().line_up(0);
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

// One display of the size given, at one turn, the gate's budget the test's: each press's worker
// runs on a thread of the test's, so presses wait at the gate as the program's do.
struct Budgeted : kelpmoor_test::FakeProgram {
    Budgeted(uint32_t width, uint32_t height, std::size_t budget) : gated(1, budget) {
        one_display_storing_only(*this, width, height);
    }
    ~Budgeted() { release(); }
    // Takes the one turn: every press from now on waits.
    void hold_turn() {
        auto turn = gated.cpu().line_up(0);
        ASSERT_TRUE(turn);
        held.emplace(std::move(*turn));
        held->wait();
    }
    // Frees the turn and waits until every press is done.
    void release() {
        held.reset();
        presses.clear();
    }
    void press(Action action) {
        actions::dispatch_action(limited, action);
        presses.emplace_back(gated.take_worker());
    }
    std::size_t grabs() {
        std::lock_guard lock(stills.grabs_mutex);
        return stills.display_grabs.size() + stills.window_grabs.size();
    }
    // Presses refused and told so.
    std::size_t refused() {
        std::size_t n = 0;
        for (const auto& told : notifications())
            if (told.title == "Aufnahme fehlgeschlagen" &&
                told.body == "Zu viele Aufnahmen warten auf das Speichern")
                ++n;
        return n;
    }
    std::size_t waiting_bytes() { return gated.cpu().waiting_bytes(); }

    kelpmoor_test::FakeRunner gated;
    actions::Program limited = record(desktop(), input, clipboard, host, gated, hotkeys);
    std::optional<threads::CpuGate::Turn> held;
    std::vector<std::jthread> presses;
};

// What waits is bounded by the pixels it holds, not by presses: a burst of small screens waits
// more than one of large ones, never more than the budget but for one capture alone, and a
// press beyond is refused and told without reading the screen; the ones that waited are
// delivered once the turn is free.
TEST(WorkerLimit, SmallScreensLetMoreWaitThanLargeWithinTheirBytes) {
    constexpr std::size_t kBudget = 10 * 64 * 48 * 4;
    struct Case {
        uint32_t width, height;
        std::size_t waiting;
    };
    for (const auto [width, height, waiting] :
         {Case{64, 48, 10}, Case{128, 96, 2}, Case{256, 192, 1}}) {
        SCOPED_TRACE(width);
        Budgeted p(width, height, kBudget);
        p.hold_turn();
        for (std::size_t i = 0; i <= waiting; ++i) {
            p.press(Action::CaptureFullscreen);
            ASSERT_TRUE(eventually([&] { return p.grabs() + p.refused() == i + 1; }));
        }
        EXPECT_EQ(p.grabs(), waiting);
        EXPECT_EQ(p.refused(), 1u);
        EXPECT_EQ(p.notifications().size(), 1u);
        const std::size_t held = p.waiting_bytes();
        EXPECT_EQ(held, waiting * width * height * 4);
        EXPECT_TRUE(held <= kBudget || waiting == 1) << held;
        p.release();
        EXPECT_EQ(p.grabs(), waiting);
        ASSERT_TRUE(p.shots.current_info());
        EXPECT_EQ(p.shots.current_info()->id, waiting);
    }
}

// The bytes of a capture that is done are free again: the next burst waits as many.
TEST(WorkerLimit, ACaptureThatIsDoneGivesItsBytesBack) {
    Budgeted p(64, 48, 2 * 64 * 48 * 4);
    for (std::size_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        p.hold_turn();
        for (int i = 0; i < 3; ++i) p.press(Action::CaptureFullscreen);
        ASSERT_TRUE(eventually([&] { return p.grabs() + p.refused() == 3 * round; }));
        EXPECT_EQ(p.grabs(), 2 * round);
        EXPECT_EQ(p.refused(), round);
        p.release();
        EXPECT_EQ(p.waiting_bytes(), 0u);
    }
}

// A window's capture lines up as large as its display and then holds only its own pixels.
TEST(WorkerLimit, AWindowsCaptureHoldsItsOwnSizeNotItsDisplays) {
    constexpr geometry::PhysicalRect kWindow{0, 0, 48, 40};
    constexpr std::size_t kWindowBytes = std::size_t{48} * 40 * 4;
    Budgeted p(128, 96, 2 * 128 * 96 * 4);
    p.windows.list = std::vector<platform::TopLevel>{
        {.id = 7, .z = 1, .frame = kWindow, .pid = 1, .app = "a", .title = "A"}};
    p.windows.active = std::optional<uint32_t>{7};
    p.stills.window_sizes[7] = kWindow;
    p.hold_turn();
    for (std::size_t i = 1; i <= 3; ++i) {
        p.press(Action::CaptureActiveWindow);
        ASSERT_TRUE(
            eventually([&] { return p.waiting_bytes() == i * kWindowBytes || p.refused() > 0; }));
        ASSERT_EQ(p.refused(), 0u) << "press " << i;
    }
}

}  // namespace
