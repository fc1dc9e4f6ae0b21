// Recording control over the program record made of fakes and the real engine on a fake frame
// source: the slot's states with the starting mark, stop's report, cancel, failures, the
// ticker and quit.

#include "actions/recording_control.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "action/action.hpp"
#include "actions/runner.hpp"
#include "actions/selection.hpp"
#include "actions/session.hpp"
#include "fakes/fake_program.hpp"
#include "fakes/fake_video_sink.hpp"
#include "threads/runner.hpp"
#include "threads/threads.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using recording::SlotState;

// One display of 640 x 480 under the pointer; recordings go to videos/ with a fake sink.
struct Recording : kelpmoor_test::FakeProgram {
    explicit Recording(platform::fake::FakeFrameOptions frame_options = {})
        : FakeProgram(std::move(frame_options)) {
        displays.result =
            std::vector<platform::Display>{{.id = 3,
                                            .name = "L",
                                            .rect = geometry::PhysicalRect{0, 0, 640, 480},
                                            .primary = true,
                                            .scale = 1.0}};
        std::filesystem::create_directories(videos);
        change_settings([&](settings::Settings& s) { s.saveFolder = videos; });
        program.recording_tick = 5ms;
        program.make_recording_sink =
            [this](files::UniqueFd) -> std::unique_ptr<recording::VideoSink> {
            ++sinks;
            if (hold_start) hold_start->wait();
            if (sink_error) return nullptr;
            return std::make_unique<kelpmoor_test::FakeVideoSink>(sinks_log);
        };
        program.warm_recording_sink = [this] { ++warmed; };
    }
    ~Recording() {
        (void)actions::stop_recording(program);
        if (ticker.joinable()) ticker.join();
    }

    SlotState state() { return session.recording_slot().state(); }
    std::size_t files() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(videos),
                                                      std::filesystem::directory_iterator()));
    }
    int count(std::string_view line) {
        const auto all = journal.lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    int events(std::string_view name) {
        int n = 0;
        for (const auto& e : host.events()) n += e.name == name;
        return n;
    }
    // The workers the presses started, as the runner would run them.
    void run() { runner.run_workers(); }
    // The ticker the start queued, on a thread of its own.
    void start_ticker() { ticker = std::thread(runner.take_thread()); }
    std::vector<std::string> failures() {
        std::vector<std::string> out;
        for (const auto& n : notifications())
            if (n.title == "Aufnahme fehlgeschlagen") out.push_back(n.body);
        return out;
    }

    std::filesystem::path videos = folder / "videos";
    std::optional<std::shared_future<void>> hold_start;
    bool sink_error = false;
    std::atomic<int> sinks{0};
    int warmed = 0;  // warm-ups of the sink asked for
    std::shared_ptr<kelpmoor_test::SinkLog> sinks_log = std::make_shared<kelpmoor_test::SinkLog>();
    int finalized() {
        std::lock_guard lock(sinks_log->mutex);
        return sinks_log->finalizations;
    }
    std::thread ticker;
};

TEST(RecordingControl, PressesWalkIdlePreparedRunningIdleAndReportTheFileByName) {
    Recording p;
    actions::toggle_recording(p.program, false);  // idle, area: the selection opens
    p.run();
    EXPECT_EQ(p.count("create overlay-3"), 1);
    EXPECT_EQ(actions::overlay_info_for_window(p.program, "overlay-3")->mode,
              actions::OverlayMode::Record);
    EXPECT_EQ(p.state(), SlotState::Idle);

    EXPECT_EQ(p.warmed, 0);
    actions::toggle_recording(p.program, true);  // idle, full screen: prepared at once
    p.run();
    EXPECT_EQ(p.state(), SlotState::Prepared);
    EXPECT_EQ(p.warmed, 1);  // the encoder gets ready while the user aims
    EXPECT_EQ(p.sinks, 0);
    EXPECT_EQ(p.count("create recording-frame"), 1);
    EXPECT_EQ(p.host.window("recording-frame")->position, std::pair(0, 0));  // clipped to it

    EXPECT_TRUE(actions::cancel_recording(p.program));
    EXPECT_EQ(p.state(), SlotState::Idle);
    EXPECT_EQ(p.count("destroy recording-frame"), 1);

    ASSERT_TRUE(actions::prepare_recording(p.program, 3, {100, 0, 640, 480}, {10, 20, 64, 48}));
    // The frame around the region on the desktop, 4 larger on every side.
    EXPECT_EQ(p.host.window("recording-frame")->position, std::pair(106, 16));
    actions::toggle_recording(p.program, true);  // prepared: starts the region, not the display
    p.run();
    ASSERT_EQ(p.state(), SlotState::Running) << p.failures().front();
    EXPECT_EQ(p.frames.last_rect(), (geometry::PixelRect{10, 20, 64, 48}));
    EXPECT_EQ(p.events("recording-started"), 1);

    EXPECT_TRUE(actions::cancel_recording(p.program));  // running: nothing
    EXPECT_EQ(p.state(), SlotState::Running);

    actions::toggle_recording(p.program, false);  // running: stops
    p.run();
    EXPECT_EQ(p.state(), SlotState::Idle);
    const auto revealed = p.reveal.revealed();
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0].parent_path(), p.videos);
    ASSERT_EQ(p.notifications().size(), 1u);
    EXPECT_EQ(p.notifications()[0].title, "Bildschirmaufnahme gesichert");
    EXPECT_EQ(p.notifications()[0].body, revealed[0].filename().string());
    EXPECT_EQ(p.count("destroy recording-frame"), 2);
    EXPECT_EQ(p.finalized(), 1);
    // Every change of state rebuilt the tray menu: prepare, cancel, prepare, start, stop.
    EXPECT_EQ(p.host.tray_menus().size(), 5u);
    EXPECT_TRUE(p.failures().empty());
}

// With the real runner held at one capture turn, a dialog left open keeps no running recording
// from stopping: the stop press runs at once.
TEST(RecordingControl, AnOpenDialogKeepsNoRecordingFromStopping) {
    using namespace std::chrono_literals;
    Recording p;
    threads::SystemRunner runner(1);
    auto limited = p.record(p.desktop(), p.input, p.clipboard, p.host, runner, p.hotkeys);
    limited.make_recording_sink = p.program.make_recording_sink;
    limited.recording_tick = p.program.recording_tick;
    const auto eventually = [](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
        return done();
    };
    ASSERT_TRUE(actions::prepare_fullscreen_recording(limited));
    ASSERT_TRUE(actions::start_recording(limited));
    ASSERT_EQ(p.state(), SlotState::Running);

    std::promise<void> open;
    std::shared_future<void> closed = open.get_future().share();
    std::atomic<bool> choosing = false;
    p.host.image_choice = std::unexpected(std::string("kein Dialog"));
    p.host.while_choosing = [&] {
        choosing = true;
        closed.wait();
    };
    actions::dispatch_action(limited, action::Action::OpenFile);
    ASSERT_TRUE(eventually([&] { return choosing.load(); }));

    actions::toggle_recording(limited, true);  // running: stops
    EXPECT_TRUE(eventually([&] { return p.state() == SlotState::Idle && p.finalized() == 1; }))
        << "the stop waited for the dialog";
    open.set_value();
    // The dialog's failure and the ticker's cleared title are the last steps of their threads.
    EXPECT_TRUE(eventually([&] {
        const auto titles = p.host.tray_titles();
        return !p.failures().empty() && !titles.empty() && !titles.back();
    }));
    EXPECT_TRUE(threads::wait_at_quit(60s));
}

TEST(RecordingControl, WhileStartingEveryOtherRequestDoesNothing) {
    Recording p;
    ASSERT_TRUE(actions::prepare_recording(p.program, 3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    std::promise<void> release;
    p.hold_start = release.get_future().share();
    auto first =
        std::async(std::launch::async, [&] { return actions::start_recording(p.program); });
    while (p.sinks == 0) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(p.state(), SlotState::Starting);

    EXPECT_TRUE(actions::start_recording(p.program));  // second start press
    actions::toggle_recording(p.program, false);       // toggle press
    EXPECT_EQ(p.runner.workers(), 0u);
    EXPECT_TRUE(actions::cancel_recording(p.program));                            // cancel
    EXPECT_TRUE(actions::prepare_recording(p.program, 3, {0, 0, 640, 480}, {}));  // another area
    EXPECT_EQ(p.state(), SlotState::Starting);

    release.set_value();
    ASSERT_TRUE(first.get());
    EXPECT_EQ(p.state(), SlotState::Running);
    EXPECT_EQ(p.sinks, 1);
    EXPECT_EQ(p.events("recording-started"), 1);
    EXPECT_EQ(p.frames.starts(), 1);
    EXPECT_EQ(p.files(), 1u);
}

TEST(RecordingControl, ANewAreaGetsAFreshFrameAndBarAroundIt) {
    Recording p;
    const geometry::LogicalRect display{0, 0, 640, 480};
    ASSERT_TRUE(actions::prepare_recording(p.program, 3, display, {10, 20, 64, 48}));
    auto again = actions::prepare_recording(p.program, 3, display, {200, 100, 64, 48});
    ASSERT_TRUE(again) << again.error();  // while prepared
    EXPECT_EQ(p.host.window("recording-frame")->position, std::pair(196, 96));

    ASSERT_TRUE(actions::start_recording(p.program));
    ASSERT_EQ(p.state(), SlotState::Running);
    again = actions::prepare_recording(p.program, 3, display, {300, 200, 64, 48});
    ASSERT_TRUE(again) << again.error();  // while running: that recording is dropped
    EXPECT_EQ(p.state(), SlotState::Prepared);
    EXPECT_EQ(p.host.window("recording-frame")->position, std::pair(296, 196));
    // Each area its own bar: none keeps the running look of the recording before.
    EXPECT_EQ(p.count("create recording-bar"), 3);
    EXPECT_EQ(p.count("destroy recording-bar"), 2);
}

TEST(RecordingControl, ADesktopWithoutFramesIsNamedAtTheFirstPressAndOpensNothing) {
    Recording p({.unavailable = "kein gemeinsamer Speicher"});
    for (bool fullscreen : {false, true}) {
        actions::toggle_recording(p.program, fullscreen);
        p.run();
    }
    EXPECT_EQ(p.failures(), std::vector<std::string>(2, "kein gemeinsamer Speicher"));
    EXPECT_TRUE(p.host.window_labels().empty());
    EXPECT_EQ(p.state(), SlotState::Idle);
}

TEST(RecordingControl, FailedStartsLeaveNoFileAndTheRightState) {
    {
        // The save folder lies below a regular file: still prepared with its windows.
        Recording blocked;
        std::ofstream(blocked.videos / "datei") << "x";
        blocked.change_settings(
            [&](settings::Settings& s) { s.saveFolder = blocked.videos / "datei" / "videos"; });
        ASSERT_TRUE(
            actions::prepare_recording(blocked.program, 3, {0, 0, 640, 480}, {0, 0, 32, 32}));
        auto refused = actions::start_recording(blocked.program);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
        EXPECT_EQ(blocked.state(), SlotState::Prepared);
        EXPECT_EQ(blocked.count("destroy recording-frame"), 0);
    }

    // The encoder does not start: idle, windows closed, the reserved file gone.
    Recording p;
    p.sink_error = true;
    ASSERT_TRUE(actions::prepare_recording(p.program, 3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    auto failed = actions::start_recording(p.program);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Bildschirmaufnahme: New handler error: Encoder nicht gestartet");
    EXPECT_EQ(p.state(), SlotState::Idle);
    EXPECT_EQ(p.count("destroy recording-frame"), 1);
    EXPECT_EQ(p.files(), 0u);
}

TEST(RecordingControl, TickerShowsTheTimeAtOnceAndClearsItAfterTheStop) {
    Recording p;
    ASSERT_TRUE(actions::prepare_recording(p.program, 3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    ASSERT_TRUE(actions::start_recording(p.program));
    ASSERT_EQ(p.runner.threads(), 1u);
    p.start_ticker();
    while (p.host.tray_titles().empty()) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(actions::stop_recording(p.program));
    p.ticker.join();
    const auto titles = p.host.tray_titles();
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles.front(), std::optional<std::string>("● 0:00"));
    EXPECT_EQ(titles.back(), std::nullopt);
}

// A source that gives up mid-recording (the desktop ended the sharing): the recording ends by
// itself, its file finished with the frames it has, and the failure is shown with its text.
TEST(RecordingControl, ASourceThatGivesUpEndsTheRecordingWithItsTextAndKeepsTheFile) {
    Recording p({.fail_after = std::pair<uint64_t, std::string>(5, "Strom weg")});
    ASSERT_TRUE(actions::prepare_recording(p.program, 3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    ASSERT_TRUE(actions::start_recording(p.program));
    p.start_ticker();
    // Bounded, so a recording that never ends fails here instead of hanging. The failure is
    // shown and the file finished by different threads: wait for both.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while ((p.failures().empty() || p.finalized() == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(p.state(), SlotState::Idle);
    p.ticker.join();
    EXPECT_EQ(p.finalized(), 1);
    EXPECT_EQ(p.files(), 1u);
    EXPECT_EQ(p.failures(),
              std::vector<std::string>{"Bildschirmaufnahme: Windows capture error: Strom weg"});
    EXPECT_EQ(p.count("destroy recording-frame"), 1);
}

// Pages that cannot be told of the start (the main loop has ended): the start answers that
// failure, the recording stays running for the stop to end it, and no ticker starts.
TEST(RecordingControl, AStartTheWindowsCannotBeToldOfIsAFailureThatKeepsTheRecording) {
    Recording p;
    ASSERT_TRUE(actions::prepare_recording(p.program, 3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    p.host.fail("emit", "the main loop has ended");
    const auto started = actions::start_recording(p.program);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "the main loop has ended");
    EXPECT_EQ(p.state(), SlotState::Running);
    EXPECT_EQ(p.runner.threads(), 0u);
    ASSERT_TRUE(actions::stop_recording(p.program));
    EXPECT_EQ(p.finalized(), 1);
}

TEST(RecordingControl, QuitAwaitsAStartInFlightThenFinishesWithoutReport) {
    Recording p;
    ASSERT_TRUE(actions::prepare_recording(p.program, 3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    std::promise<void> release;
    p.hold_start = release.get_future().share();
    auto start =
        std::async(std::launch::async, [&] { return actions::start_recording(p.program); });
    while (p.sinks == 0) std::this_thread::sleep_for(1ms);
    auto quit = std::async(std::launch::async,
                           [&] { return actions::finalise_recording_for_quit(p.program, 5s); });
    std::this_thread::sleep_for(20ms);
    release.set_value();
    auto finished = quit.get();
    ASSERT_TRUE(start.get());
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished->error);
    EXPECT_EQ(finished->path.parent_path(), p.videos);
    EXPECT_EQ(p.finalized(), 1);
    EXPECT_TRUE(p.notifications().empty());
    EXPECT_TRUE(p.reveal.revealed().empty());
    EXPECT_EQ(p.state(), SlotState::Idle);
}

}  // namespace
