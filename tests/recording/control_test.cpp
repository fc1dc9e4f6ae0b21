// Recording control on fake ports over the real engine with a fake frame source: the slot's
// states with the starting mark, stop's report, cancel, failures, the ticker and quit.

#include "recording/control.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "fakes/fake_desktop.hpp"
#include "fakes/fake_frame_source.hpp"
#include "fakes/temp_folder.hpp"

namespace kelpmoor_lib::recording {
namespace {

using namespace std::chrono_literals;

// Accepts every call and stores nothing, so a recording on it succeeds while the reserved file
// stays on disk for the tests to count.
class CountingSink final : public VideoSink {
  public:
    Status begin(uint32_t, uint32_t, uint32_t) override { return {}; }
    Status write(const VideoFrame&, int64_t) override { return {}; }
    Status finalize() override { return {}; }
};

// Most calls are answered by counting or recording them, but recordings go through a real Recorder
// on fake displays and a fake frame source, so slot and engine are tested together.
class FakePorts final : public RecordingPorts {
  public:
    explicit FakePorts(const std::filesystem::path& folder) : folder_(folder) {
        displays_.result =
            std::vector<platform::Display>{{.id = 3,
                                            .name = "L",
                                            .rect = geometry::PhysicalRect{0, 0, 640, 480},
                                            .primary = true,
                                            .scale = 1.0}};
    }

    // Runs the work inline, so anything handed over is finished when the call returns and a test
    // can check the slot on its next line. A failure lands in errors, as the caller gets no
    // result.
    void spawn_worker(std::function<Result()> work) override {
        auto r = work();
        if (!r) errors.push_back(r.error());
    }
    Result start_selection() override {
        ++selections;
        return {};
    }
    // Names the same display, 3, and the same 640 × 480 rectangle as displays_, so that a
    // full-screen recording prepared from it finds its display in the recorder.
    std::expected<capture::DisplayUnderCursor, capture::CaptureError> monitor_under_cursor()
        override {
        return capture::DisplayUnderCursor{3, {0, 0, 640, 480}};
    }
    Result open_windows(const geometry::LogicalRect& region,
                        const geometry::LogicalRect&) override {
        ++windows_open;
        last_region = region;
        return {};
    }
    void close_windows() override { ++windows_closed; }
    Result refresh_tray() override {
        ++tray_refreshes;
        return {};
    }
    // Takes the lock because the ticker's thread can add a time while a test is reading the list.
    void show_time(std::optional<uint64_t> s) override {
        std::lock_guard lock(mutex);
        times.push_back(s);
    }
    Result emit_started() override {
        ++started_events;
        return {};
    }
    std::filesystem::path save_folder() override { return folder_; }
    std::expected<RecorderHandle, capture::CaptureError> spawn_recorder(
        uint32_t display_id, const geometry::LogicalRect& area, files::ReservedFile file) override {
        // Counted before the wait below, so a test that sees spawns rise knows that a start is
        // under way and held here.
        ++spawns;
        if (hold_start) hold_start->wait();
        // The factory answers a null sink, which the engine turns into a failed encoder start
        // after the file has been reserved.
        if (sink_error)
            return recorder_.spawn_recorder(display_id, area,
                                            [] { return std::unique_ptr<VideoSink>(); },
                                            {file.path, file.identity});
        return recorder_.spawn_recorder(display_id, area,
                                        [] { return std::make_unique<CountingSink>(); },
                                        {file.path, file.identity});
    }
    std::expected<void, capture::CaptureError> finish_recorder(RecorderHandle handle) override {
        ++finishes;
        return recorder_.finish_recorder(std::move(handle));
    }
    void notify(std::string title, std::string body) override {
        notifications.push_back(title + "|" + body);
    }
    void reveal(const std::filesystem::path& path) override { revealed.push_back(path); }
    void start_ticker(std::function<void()> body) override {
        // Assigning to a std::thread that is still joinable terminates the program, so a test that
        // starts a second recording must join the first ticker before.
        ticker = std::thread(std::move(body));
    }

    std::filesystem::path folder_;
    platform::fake::FakeDisplays displays_;
    platform::fake::FakeFrameSource source_;
    // Built from displays_ and source_, so it must stay declared after them: members are
    // initialised in declaration order and destroyed in reverse.
    Recorder recorder_{displays_, source_};
    // While empty, starts go straight through. A shared future can be waited on without using up
    // its value.
    std::optional<std::shared_future<void>> hold_start;
    bool sink_error = false;

    // Guards times alone. The other lists are read after the call or future that fills them has
    // finished.
    std::mutex mutex;
    std::vector<std::string> errors, notifications;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::optional<uint64_t>> times;
    // Atomic because some tests start or quit on a second thread while the test's own thread polls
    // or reads the counts.
    std::atomic<int> selections{0}, windows_open{0}, windows_closed{0}, tray_refreshes{0},
        started_events{0}, spawns{0}, finishes{0};
    geometry::LogicalRect last_region;
    std::thread ticker;
};

// The order of the members matters: ports needs the folder's path and control needs slot and
// ports, and on destruction the folder goes last, after everything that may still use it.
struct ControlTest : ::testing::Test {
    kelpmoor_test::TempFolder dir;
    RecordingSlot slot;
    FakePorts ports{dir.path()};
    RecordingControl control{slot, ports};

    void SetUp() override { control.tick = 5ms; }
    // The stop comes first because the ticker runs until the recording is over; joining before it
    // would wait on a running recording. The result is ignored, as many tests end with nothing to
    // stop. Without the join, destroying ports with a joinable thread would terminate the program.
    void TearDown() override {
        (void)control.stop_recording();
        if (ports.ticker.joinable()) ports.ticker.join();
    }
    // Counts the direct entries of the folder whatever they are, so a test's own helper files
    // count too.
    std::size_t files() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()));
    }
};

TEST_F(ControlTest, PressesWalkIdlePreparedRunningIdleAndReportTheFileByName) {
    control.toggle_recording(false);  // idle, area: the selection opens
    EXPECT_EQ(ports.selections, 1);
    EXPECT_EQ(slot.state(), SlotState::Idle);

    control.toggle_recording(true);  // idle, full screen: prepared at once
    EXPECT_EQ(slot.state(), SlotState::Prepared);
    EXPECT_EQ(ports.windows_open, 1);
    EXPECT_EQ(ports.last_region, (geometry::LogicalRect{0, 0, 640, 480}));

    EXPECT_TRUE(control.cancel_recording());
    EXPECT_EQ(slot.state(), SlotState::Idle);
    EXPECT_EQ(ports.windows_closed, 1);

    ASSERT_TRUE(control.prepare_recording(3, {100, 0, 640, 480}, {10, 20, 64, 48}));
    // The prepared area is relative to its display, and the windows get it in desktop coordinates:
    // 100 + 10 = 110 across, 0 + 20 = 20 down, with the size unchanged.
    EXPECT_EQ(ports.last_region, (geometry::LogicalRect{110, 20, 64, 48}));
    control.toggle_recording(true);  // prepared: starts the region, not the whole display
    ASSERT_EQ(slot.state(), SlotState::Running) << ports.errors.front();
    // The frame source gets the area relative to the display, so x is 10 here and not 110; at
    // scale 1.0 the numbers carry over unchanged.
    EXPECT_EQ(ports.source_.last_rect(), (geometry::PixelRect{10, 20, 64, 48}));
    EXPECT_EQ(ports.started_events, 1);

    // A cancel that finds nothing to cancel still counts as success.
    EXPECT_TRUE(control.cancel_recording());  // running: nothing
    EXPECT_EQ(slot.state(), SlotState::Running);

    control.toggle_recording(false);  // running: stops
    EXPECT_EQ(slot.state(), SlotState::Idle);
    ASSERT_EQ(ports.revealed.size(), 1u);
    EXPECT_EQ(ports.revealed[0].parent_path(), dir.path());
    // The fake joins title and body with a bar; the body is the bare file name, without its
    // folder.
    EXPECT_EQ(ports.notifications, std::vector<std::string>{"Bildschirmaufnahme gesichert|" +
                                                            ports.revealed[0].filename().string()});
    // One closing comes from the cancel above, the other from the recording that ran.
    EXPECT_EQ(ports.windows_closed, 2);
    EXPECT_TRUE(ports.errors.empty());
}

TEST_F(ControlTest, WhileStartingEveryOtherRequestDoesNothing) {
    ASSERT_TRUE(control.prepare_recording(3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    std::promise<void> release;
    ports.hold_start = release.get_future().share();
    // The start needs its own thread because it blocks in spawn_recorder until release is set,
    // which the test does only after trying the other requests.
    auto first = std::async(std::launch::async, [&] { return control.start_recording(); });
    while (ports.spawns == 0) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(slot.state(), SlotState::Starting);

    // Ignored requests answer success, so the proof that they did nothing lies in the unchanged
    // state here and in the single spawn, start and file counted at the end.
    EXPECT_TRUE(control.start_recording());                           // second start press
    control.toggle_recording(false);                                  // toggle press
    EXPECT_TRUE(control.cancel_recording());                          // cancel
    EXPECT_TRUE(control.prepare_recording(3, {0, 0, 640, 480}, {}));  // another area
    EXPECT_EQ(slot.state(), SlotState::Starting);

    release.set_value();
    ASSERT_TRUE(first.get());
    EXPECT_EQ(slot.state(), SlotState::Running);
    EXPECT_EQ(ports.spawns, 1);
    EXPECT_EQ(ports.started_events, 1);
    EXPECT_EQ(ports.source_.starts(), 1);
    EXPECT_EQ(files(), 1u);
}

TEST_F(ControlTest, FailedStartsLeaveNoFileAndTheRightState) {
    // The save folder lies below a regular file: still prepared with its windows.
    std::ofstream(dir / "datei") << "x";
    // A path that leads through a regular file cannot be created, so the start fails while
    // reserving its file, before any recorder is spawned. Its own slot and control keep the
    // fixture's slot idle for the second half.
    FakePorts blocked(dir / "datei" / "videos");
    RecordingSlot blocked_slot;
    RecordingControl blocked_control(blocked_slot, blocked);
    ASSERT_TRUE(blocked_control.prepare_recording(3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    auto refused = blocked_control.start_recording();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
    // The failed reservation keeps the slot prepared and its windows open, whereas the later
    // encoder failure below returns the slot to idle and closes them.
    EXPECT_EQ(blocked_slot.state(), SlotState::Prepared);
    EXPECT_EQ(blocked.windows_closed, 0);

    // The encoder does not start: idle, windows closed, the reserved file gone.
    ports.sink_error = true;
    ASSERT_TRUE(control.prepare_recording(3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    auto failed = control.start_recording();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Bildschirmaufnahme: New handler error: Encoder nicht gestartet");
    EXPECT_EQ(slot.state(), SlotState::Idle);
    EXPECT_EQ(ports.windows_closed, 1);
    EXPECT_EQ(files(), 1u);  // only "datei"
}

TEST_F(ControlTest, TickerShowsTheTimeAtOnceAndClearsItAfterTheStop) {
    ASSERT_TRUE(control.prepare_recording(3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    ASSERT_TRUE(control.start_recording());
    for (;;) {
        // The lock is released at the end of every round, which gives the ticker its chance to add
        // the first time.
        std::lock_guard lock(ports.mutex);
        if (!ports.times.empty()) break;
    }
    ASSERT_TRUE(control.stop_recording());
    // The closing empty time is added on the ticker's thread, so the list is complete only after
    // the join. TearDown then finds the thread no longer joinable and skips it.
    ports.ticker.join();
    std::lock_guard lock(ports.mutex);
    // At least the first 0 and the final empty value; how many ticks fall between them depends on
    // timing.
    ASSERT_GE(ports.times.size(), 2u);
    EXPECT_EQ(ports.times.front(), std::optional<uint64_t>(0));
    EXPECT_EQ(ports.times.back(), std::nullopt);
}

TEST_F(ControlTest, QuitAwaitsAStartInFlightThenFinishesWithoutReport) {
    ASSERT_TRUE(control.prepare_recording(3, {0, 0, 640, 480}, {0, 0, 32, 32}));
    std::promise<void> release;
    ports.hold_start = release.get_future().share();
    auto start = std::async(std::launch::async, [&] { return control.start_recording(); });
    while (ports.spawns == 0) std::this_thread::sleep_for(1ms);
    auto quit = std::async(std::launch::async, [&] { return control.finalise_for_quit(5s); });
    // Gives the quit time to begin waiting while the slot is still starting; released sooner, it
    // might meet a recording that already runs.
    std::this_thread::sleep_for(20ms);
    release.set_value();
    auto finished = quit.get();
    ASSERT_TRUE(start.get());
    // A value means that there was a recording to finish, and its empty error that it ended well.
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished->error);
    EXPECT_EQ(ports.finishes, 1);
    EXPECT_TRUE(ports.notifications.empty());
    EXPECT_TRUE(ports.revealed.empty());
    EXPECT_EQ(slot.state(), SlotState::Idle);
}

}  // namespace
}  // namespace kelpmoor_lib::recording
