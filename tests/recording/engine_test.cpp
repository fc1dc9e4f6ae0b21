// The recording engine on fakes: rectangle rules, bit rate, the encoder's queue, the frame
// handler's one copy and the error chain of a broken encoder.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "fakes/fake_desktop.hpp"
#include "fakes/fake_frame_source.hpp"
#include "fakes/fake_video_sink.hpp"
#include "fakes/temp_folder.hpp"
#include "platform/capture_thread.hpp"
#include "platform/cursor_blend.hpp"
#include "recording/encoder.hpp"
#include "recording/frame_handler.hpp"
#include "recording/h264_sink.hpp"
#include "recording/recorder.hpp"
#include "threads/runner.hpp"
#include "threads/threads.hpp"

namespace kelpmoor_lib::recording {
namespace {

using namespace std::chrono_literals;
using geometry::PixelRect;

// The recordings' threads, started as in the program.
threads::SystemRunner runner;

// Starts threads as the program's runner does, but none of those named in refused.
class Refusing final : public threads::Runner {
  public:
    // The names are matched exactly against those the code under test passes when it starts its
    // threads.
    explicit Refusing(std::set<std::string, std::less<>> refused) : refused_(std::move(refused)) {}
    // Workers, delayed starts and pooled tasks are passed on whatever their name; a refusal
    // applies to start_thread and start_joined.
    Start start_worker(std::string_view name, std::move_only_function<void()> work) override {
        return real_.start_worker(name, std::move(work));
    }
    using Runner::start_thread;
    std::expected<void, std::string> start_thread(std::string_view name,
                                                  std::move_only_function<void()> fn,
                                                  threads::AtQuit at_quit) override {
        // Answered before anything starts, so fn never runs and is destroyed with all it captured,
        // as when the system has no thread to give.
        if (refused_.contains(name)) return std::unexpected(std::string(kRefusal));
        return real_.start_thread(name, std::move(fn), at_quit);
    }
    std::expected<threads::JoinedThread, std::string> start_joined(
        std::string_view name, std::move_only_function<void()> fn) override {
        if (refused_.contains(name)) return std::unexpected(std::string(kRefusal));
        return real_.start_joined(name, std::move(fn));
    }
    std::expected<void, std::string> start_after(std::string_view name,
                                                 std::chrono::milliseconds delay,
                                                 std::move_only_function<void()> fn) override {
        return real_.start_after(name, delay, std::move(fn));
    }
    using Runner::run_pooled;
    void run_pooled(std::move_only_function<void()> task, threads::AtQuit at_quit) override {
        real_.run_pooled(std::move(task), at_quit);
    }
    threads::CpuGate& cpu() override { return real_.cpu(); }
    threads::Bands& bands() override { return real_.bands(); }

    // The refused recorder and capture threads are expected to bring exactly this text up to the
    // caller, so the cases further down repeat it.
    static constexpr const char* kRefusal = "Resource temporarily unavailable";

  private:
    // The transparent comparison lets contains take a string_view without building a string first.
    std::set<std::string, std::less<>> refused_;
    threads::SystemRunner real_;
};

TEST(PixelRect, RoundsClampsAndKeepsEvenSizesInsideTheDisplay) {
    struct Case {
        geometry::LogicalRect area;
        double scale;
        // The display's size in pixels, which bounds the result; area is in logical units and is
        // multiplied by scale first.
        uint32_t w, h;
        PixelRect want;
    };
    const double nan = std::nan("");
    // In order: 1280 × 1.5 fills the width of 1920; 50.5 rounds to 51, while the width 333.3
    // becomes 333 and then the even 332; an empty size grows to 2 × 2; x = 5000 is pulled back to
    // 1918, leaving room for the smallest width; NaN counts as 0 and huge sizes end at the
    // display; 641 × 2 = 1282 is cut to 1280.
    const std::vector<Case> cases = {
        {{0, 0, 1280, 720}, 1.5, 1920, 1080, {0, 0, 1920, 1080}},
        {{100.3, 50.5, 333.3, 201}, 1.0, 1920, 1080, {100, 51, 332, 200}},
        {{10, 10, 1, 0}, 1.0, 1920, 1080, {10, 10, 2, 2}},
        {{5000, -20, 300, 300}, 1.0, 1920, 1080, {1918, 0, 2, 300}},
        {{nan, 0, 1e12, 1e12}, 1.0, 1920, 1080, {0, 0, 1920, 1080}},
        {{0, 0, 641, 481}, 2.0, 1280, 960, {0, 0, 1280, 960}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixel_rect(c.area, c.scale, c.w, c.h), c.want)
            << c.area.x << "," << c.area.y << " " << c.area.width << "x" << c.area.height;
    }
}

TEST(BitRate, FollowsTheFrameSizeWithinItsBounds) {
    // 1920 × 1080 × 30 is 62,208,000 pixels a second, and 0.15 bits for each gives 9,331,200.
    EXPECT_EQ(bit_rate(1920, 1080, 30), 9'331'200u);
    // 320 × 240 × 30 × 0.15 would be 345,600, so the lower bound applies, as it does for a frame
    // rate of 0 below.
    EXPECT_EQ(bit_rate(320, 240, 30), 1'000'000u);
    EXPECT_EQ(bit_rate(1920, 1080, 0), 1'000'000u);
    // The product is far above what 32 bits can hold; it must stop at the largest uint32_t instead
    // of wrapping round to a small rate.
    EXPECT_EQ(bit_rate(65535, 65535, 30), 4'294'967'295u);
}

TEST(FrameSchedule, LateTicksAreSkippedNotCaughtUp) {
    using C = std::chrono::steady_clock;
    // The times are plain values passed in, so no real clock is involved and nothing has to wait.
    const C::time_point t0{};
    const auto p = platform::kFramePeriod;
    EXPECT_EQ(platform::next_tick(t0 + p, t0 + p / 2, p), t0 + p);  // on time
    // A tick reached exactly on its time is still due and not yet late.
    EXPECT_EQ(platform::next_tick(t0 + p, t0 + p, p), t0 + p);
    // At just past 3p the ticks at p, 2p and 3p are gone. The next is 4p, not now + p, so the
    // schedule stays on multiples of the period and does not drift.
    EXPECT_EQ(platform::next_tick(t0 + p, t0 + p * 3 + 1ns, p), t0 + p * 4);  // late: skip 3
}

using kelpmoor_test::FakeVideoSink;
using kelpmoor_test::SinkLog;

// The pixels do not matter to the tests using this; they check times, counts and errors.
VideoFrame frame_at(BufferPool& pool, int64_t time) { return {pool.take(), time}; }

TEST(Encoder, HoldsEightFramesThenBlocksAndWritesAllBeforeFinalising) {
    auto log = std::make_shared<SinkLog>();
    log->gate_open = 0;  // the sink is stuck
    auto encoder = start_encoder(runner, std::make_unique<FakeVideoSink>(log), 2, 2, 30);
    ASSERT_TRUE(encoder);
    // Sixteen bytes are one 2 × 2 frame at four bytes a pixel.
    auto pool = BufferPool::create(16, 0);

    // One frame is taken by the stuck writer, eight wait; the tenth send blocks.
    std::atomic<int> sent{0};
    std::thread sender([&] {
        for (int i = 0; i < 10; ++i) {
            // A failed ASSERT inside the lambda returns from the lambda alone, so it ends the
            // sender and not the test.
            ASSERT_TRUE(send_frame(*encoder, frame_at(*pool, 1000 + i * 333'333)));
            // Raised after the send returns, so a send that is blocked is not counted.
            ++sent;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (sent < 9 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);  // give a wrong (unbounded) queue the chance to show
    EXPECT_EQ(sent.load(), 9);
    // Nine frames sent and the one held by the blocked send make ten; more would mean that frames
    // pile up somewhere without a limit.
    EXPECT_LE(pool->buffers_made(), 10u);

    log->gate_open = 1 << 30;
    // The sender still uses the encoder, so it has to end before the encoder is moved into
    // finish_encoder.
    sender.join();
    ASSERT_TRUE(finish_encoder(std::move(*encoder)));
    std::lock_guard lock(log->mutex);
    ASSERT_EQ(log->times.size(), 10u);
    EXPECT_EQ(log->times.front(), 0);  // counted from the first frame
    // The fourth frame is 3 × 333,333 after the first; the starting offset of 1000 is gone.
    EXPECT_EQ(log->times[3], 999'999);
    EXPECT_TRUE(log->finalized);
}

TEST(Encoder, EqualClockReadingsStillGiveIncreasingSampleTimes) {
    auto log = std::make_shared<SinkLog>();
    auto encoder = start_encoder(runner, std::make_unique<FakeVideoSink>(log), 2, 2, 30);
    ASSERT_TRUE(encoder);
    auto pool = BufferPool::create(16, 0);
    // Less the first reading, these are 0, 0, -100 and 400. A time that does not exceed the one
    // before it becomes that one plus 1, which gives 0, 1, 2 and then 400 unchanged.
    for (int64_t t : {500, 500, 400, 900}) ASSERT_TRUE(send_frame(*encoder, frame_at(*pool, t)));
    ASSERT_TRUE(finish_encoder(std::move(*encoder)));
    EXPECT_EQ(log->times, (std::vector<int64_t>{0, 1, 2, 400}));
}

TEST(Encoder, StartAndWriteFailuresKeepTheirTexts) {
    auto log = std::make_shared<SinkLog>();
    // Its thread comes from the runner: without it the sink is dropped unbegun.
    Refusing no_encoder({"encoder"});
    // The sink would fail its begin with the text "begun", so getting the encoder's own text
    // instead shows that begin was not reached.
    auto unstarted =
        start_encoder(no_encoder, std::make_unique<FakeVideoSink>(log, "begun"), 2, 2, 30);
    ASSERT_FALSE(unstarted);
    EXPECT_EQ(unstarted.error(), "Encoder nicht gestartet");

    // The error of begin comes back from start_encoder itself, so the start waits until the sink
    // has begun or failed.
    auto refused =
        start_encoder(runner, std::make_unique<FakeVideoSink>(log, "Permission denied"), 2, 2, 30);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Permission denied");

    // A failed write ends the thread: the finish answers the write's text, unfinalised.
    auto broken =
        start_encoder(runner, std::make_unique<FakeVideoSink>(log, std::nullopt, 0), 2, 2, 30);
    ASSERT_TRUE(broken);
    auto pool = BufferPool::create(16, 0);
    // Sending succeeds because the frame is merely queued; the failing write happens on the
    // encoder's thread and shows at the finish.
    ASSERT_TRUE(send_frame(*broken, frame_at(*pool, 0)));
    auto result = finish_encoder(std::move(*broken));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No space left on device");
    EXPECT_FALSE(log->finalized);
}

TEST(FrameHandler, CopiesTheRectangleBottomRowFirstFromPaddedAndPackedRows) {
    const PixelRect rect{0, 0, 4, 3};
    // With 12 bytes of padding a source row takes 28 bytes for 16 bytes of pixels. Copying it as
    // one packed block would shift every row after the first, which the packed case alone would
    // not reveal.
    for (std::size_t padding : {std::size_t{0}, std::size_t{12}}) {
        auto log = std::make_shared<SinkLog>();
        platform::fake::FakeFrameSource source(runner, {.row_padding = padding, .max_frames = 2});
        // The factory is called by the source, so it leaves the handler here for the test, which
        // needs it afterwards to take the encoder out.
        auto handler = std::make_shared<std::shared_ptr<RecordingHandler>>();
        auto session = source.start(
            1, rect, [&]() -> std::expected<std::shared_ptr<platform::FrameHandler>, std::string> {
                auto made = create_recording_handler(
                    runner, [&] { return std::make_unique<FakeVideoSink>(log); }, rect);
                if (!made) return std::unexpected(made.error());
                *handler = *made;
                return *made;
            });
        ASSERT_TRUE(session);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (source.frames_delivered() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        // The capture must have stopped before the encoder is taken, or a further frame could
        // reach a handler that has given its encoder away.
        ASSERT_TRUE((*session)->stop());
        auto encoder = (*handler)->take_encoder();
        ASSERT_TRUE(encoder);
        ASSERT_TRUE(finish_encoder(std::move(*encoder)));

        ASSERT_EQ(log->frames.size(), 2u) << "padding " << padding;
        // The second frame is checked, so a handler that kept sending its first picture would be
        // noticed; the 1 passed to fake_pixel below is the same index.
        const auto& bytes = log->frames[1];
        // Four pixels by three rows at four bytes each: the padding must not reach the sink.
        ASSERT_EQ(bytes.size(), 4u * 3 * 4);
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t x = 0; x < 4; ++x) {
                // Output row 0 must hold source row 2, the bottom one, and output row 2 the top
                // one. The fourth byte of each pixel is not compared.
                const auto want = platform::fake::fake_pixel(1, x, 2 - r);
                EXPECT_EQ(bytes[(r * 4 + x) * 4 + 0], want[0]);
                EXPECT_EQ(bytes[(r * 4 + x) * 4 + 1], want[1]) << "row " << r;
                EXPECT_EQ(bytes[(r * 4 + x) * 4 + 2], want[2]);
            }
    }
}

// The recorder over the fake source with a scripted sink.
struct RecorderFixture : ::testing::Test {
    platform::fake::FakeDisplays desktop;
    kelpmoor_test::TempFolder dir;

    void SetUp() override {
        desktop.result = std::vector<platform::Display>{
            platform::Display{.id = 7,
                              .name = "L",
                              .rect = geometry::PhysicalRect{0, 0, 64, 48},
                              .primary = true,
                              .scale = 1.0}};
    }
    // The reservation creates the file on disk, and path and identity are what the recorder needs
    // to remove it again. The descriptor is not passed on, as the fake sinks write no file.
    RecordingFile reserve() {
        auto file = files::recording_file_path(dir.path());
        EXPECT_TRUE(file);
        return {file->path, file->identity};
    }
};

TEST_F(RecorderFixture, BrokenEncoderSurfacesAtTheStopThroughTheWholeChain) {
    auto log = std::make_shared<SinkLog>();
    platform::fake::FakeFrameSource source(runner);
    Recorder recorder(runner, desktop, source);
    // The sink begins well and fails at a later write, so the start succeeds and the fault arises
    // in the middle of the capture.
    auto handle = recorder.spawn_recorder(
        7, {0, 0, 16, 16}, [&] { return std::make_unique<FakeVideoSink>(log, std::nullopt, 2); },
        reserve());
    ASSERT_TRUE(handle);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The handler's error ends the capture on its own; the stop collects it.
    while (source.captures_ended() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    auto result = recorder.finish_recorder(std::move(*handle));
    ASSERT_FALSE(result);
    // The failed write ends the encoder's thread, the handler's next send then fails with "Encoder
    // beendet", and each layer above puts its own prefix in front. The text of the write itself
    // does not appear here.
    EXPECT_EQ(capture::display_text(result.error()),
              "Bildschirmaufnahme: Windows capture error: Frame handler error: Encoder beendet");
}

TEST_F(RecorderFixture, FailedStartsRemoveTheReservedFileAndReportTheirText) {
    struct Case {
        uint32_t display;
        std::optional<std::string> source_error;
        std::optional<std::string> sink_error;
        std::string text;
        std::set<std::string, std::less<>> refused = {};  // threads the runner cannot start
    };
    // Display 9 is not in the fixture, which offers only 7, so that case fails before any capture
    // and without the prefix. The others fail one step later each time: in the source, in the
    // sink, then for each of the three threads.
    const std::vector<Case> cases = {
        {9, {}, {}, "Kein Bildschirm gefunden"},
        {7,
         "Failed to convert item to `GraphicsCaptureItem`",
         {},
         "Bildschirmaufnahme: Failed to convert item to `GraphicsCaptureItem`"},
        {7, {}, "Permission denied", "Bildschirmaufnahme: New handler error: Permission denied"},
        // Every thread of a recording comes from the recorder's runner.
        {7, {}, {}, "Bildschirmaufnahme: Resource temporarily unavailable", {"recorder"}},
        {7, {}, {}, "Bildschirmaufnahme: Resource temporarily unavailable", {"capture"}},
        {7, {}, {}, "Bildschirmaufnahme: New handler error: Encoder nicht gestartet", {"encoder"}},
    };
    for (const Case& c : cases) {
        // Source and recorder share this runner, so the refused name takes effect in whichever of
        // the two starts that thread.
        Refusing starts(c.refused);
        platform::fake::FakeFrameSource source(starts, {.start_error = c.source_error});
        Recorder recorder(starts, desktop, source);
        auto log = std::make_shared<SinkLog>();
        // Each case reserves anew, as the failed start before it has removed its file.
        RecordingFile file = reserve();
        auto handle = recorder.spawn_recorder(
            c.display, {0, 0, 16, 16},
            [&] { return std::make_unique<FakeVideoSink>(log, c.sink_error); }, file);
        ASSERT_FALSE(handle);
        EXPECT_EQ(capture::display_text(handle.error()), c.text);
        EXPECT_FALSE(std::filesystem::exists(file.path)) << c.text;
        // Nothing of the failed start is left running, nor anything quit would wait for.
        EXPECT_TRUE(recorder.wait_until_finished(5s)) << c.text;
        EXPECT_TRUE(threads::wait_at_quit(5s)) << c.text;
    }
}

// A source whose start answers only when the test lets it: after the recorder gave up.
class LateSource final : public platform::FrameSource {
  public:
    explicit LateSource(platform::fake::FakeFrameOptions options)
        : inner_(runner, std::move(options)) {}
    std::expected<void, std::string> available() override { return inner_.available(); }
    std::expected<std::unique_ptr<platform::CaptureSession>, std::string> start(
        uint32_t display_id, PixelRect rect, platform::HandlerFactory make_handler) override {
        // Blocks the calling thread before the inner source is touched, so as far as the recorder
        // can tell the platform has not answered at all.
        gate_.wait();
        return inner_.start(display_id, rect, std::move(make_handler));
    }
    // May be called once for each source, since setting a promise twice throws.
    void answer() { release_.set_value(); }

  private:
    platform::fake::FakeFrameSource inner_;
    std::promise<void> release_;
    // Made from release_, which therefore has to be declared first.
    std::shared_future<void> gate_ = release_.get_future().share();
};

TEST_F(RecorderFixture, AStartGivenUpRemovesItsFileAtOnceAndNoOtherFileLater) {
    // The late answer is a failure, or a capture that runs (and is stopped at once).
    for (const std::optional<std::string>& late_error :
         {std::optional<std::string>("DirectX error: device lost"), std::optional<std::string>()}) {
        LateSource source({.start_error = late_error});
        // Ten milliseconds is how long the recorder waits for the start, which the source cannot
        // meet because answer is called after spawn_recorder has returned.
        Recorder recorder(runner, desktop, source, {.start = 10ms});
        auto log = std::make_shared<SinkLog>();
        RecordingFile file = reserve();
        // The factory may run after spawn_recorder has given up, so it holds its own share of log
        // instead of a reference.
        auto handle = recorder.spawn_recorder(
            7, {0, 0, 16, 16}, [log] { return std::make_unique<FakeVideoSink>(log); }, file);
        ASSERT_FALSE(handle);
        EXPECT_EQ(capture::display_text(handle.error()),
                  "Die Bildschirmaufnahme hat nicht rechtzeitig geantwortet");
        // Gone while the source has not answered (it may never do).
        EXPECT_FALSE(std::filesystem::exists(file.path));

        // The name is free again and someone else's file takes it before the late answer.
        std::ofstream(file.path) << "another file";
        source.answer();
        // The late start has to be over before the check, or the file would be looked at too
        // early. It also must end before source and recorder are destroyed at the end of this
        // round.
        ASSERT_TRUE(threads::wait_at_quit(5s));
        EXPECT_TRUE(std::filesystem::exists(file.path)) << late_error.value_or("late start");
    }
}

// A source whose start throws, as an allocation inside it may.
class ThrowingSource final : public platform::FrameSource {
  public:
    // Reports itself ready, so the recorder gets as far as start.
    std::expected<void, std::string> available() override { return {}; }
    std::expected<std::unique_ptr<platform::CaptureSession>, std::string> start(
        uint32_t, PixelRect, platform::HandlerFactory) override {
        throw std::bad_alloc();
    }
};

TEST_F(RecorderFixture, AnExceptionDuringTheStartFailsItWithItsTextAndLeavesNothingRunning) {
    struct Case {
        bool source_throws;  // else the handler's making throws, on a running capture thread
        std::string text;
    };
    const std::vector<Case> cases = {
        {true, "Bildschirmaufnahme: std::bad_alloc"},
        {false, "Bildschirmaufnahme: New handler error: std::bad_alloc"},
    };
    for (const Case& c : cases) {
        platform::fake::FakeFrameSource fake(runner);
        ThrowingSource throwing;
        // The casts give both branches one type; two unrelated derived classes have no common type
        // for the conditional operator.
        Recorder recorder(runner, desktop,
                          c.source_throws ? static_cast<platform::FrameSource&>(throwing)
                                          : static_cast<platform::FrameSource&>(fake));
        RecordingFile file = reserve();
        // The factory throws in both cases, but in the first the source throws before it can be
        // called, so each case meets one exception.
        auto handle = recorder.spawn_recorder(
            7, {0, 0, 16, 16}, []() -> std::unique_ptr<VideoSink> { throw std::bad_alloc(); },
            file);
        ASSERT_FALSE(handle);
        EXPECT_EQ(capture::display_text(handle.error()), c.text);
        EXPECT_FALSE(std::filesystem::exists(file.path)) << c.text;
        // With the throwing source fake is not used and both counts are 0; in the other case the
        // capture that was started must have ended again.
        EXPECT_EQ(fake.captures_ended(), fake.starts()) << "a capture thread still runs";
        EXPECT_TRUE(threads::wait_at_quit(5s));
    }
}

TEST_F(RecorderFixture, ARecordingWithoutFramesFailsWithTheEncodersTextAndLeavesNoFile) {
    platform::fake::FakeFrameSource source(runner, {.max_frames = 0});
    Recorder recorder(runner, desktop, source);
    // Reserved directly and not through reserve(), because the real sink needs the open descriptor
    // as well.
    auto reserved = files::recording_file_path(dir.path());
    ASSERT_TRUE(reserved);
    // The descriptor can be moved but not copied; behind a shared pointer the lambda that carries
    // it stays copyable. The move inside the lambda empties it, so the factory is good for one
    // call.
    auto fd = std::make_shared<files::UniqueFd>(std::move(reserved->fd));
    auto handle =
        recorder.spawn_recorder(7, {0, 0, 16, 16}, [fd] { return make_h264_sink(std::move(*fd)); },
                                {reserved->path, reserved->identity});
    ASSERT_TRUE(handle);
    // The missing frames are noticed when the file is finalised, so the start succeeds and the
    // stop reports the failure and removes the file.
    auto result = recorder.finish_recorder(std::move(*handle));
    ASSERT_FALSE(result);
    EXPECT_EQ(capture::display_text(result.error()),
              "Bildschirmaufnahme: Keine Bilder aufgenommen");
    EXPECT_FALSE(std::filesystem::exists(reserved->path));
}

TEST_F(RecorderFixture, DroppingTheHandleStillFinalisesTheFile) {
    auto log = std::make_shared<SinkLog>();
    platform::fake::FakeFrameSource source(runner);
    Recorder recorder(runner, desktop, source);
    {
        // The handle leaves this block without finish_recorder, so its destruction alone has to
        // end the capture and finalise the sink.
        auto handle = recorder.spawn_recorder(
            7, {0, 0, 8, 8}, [&] { return std::make_unique<FakeVideoSink>(log); }, reserve());
        ASSERT_TRUE(handle);
        EXPECT_EQ(source.last_rect(), (PixelRect{0, 0, 8, 8}));
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        {
            // The lock covers just the look at the flag and is free during the sleep, so the sink
            // can take it to record the finalising.
            std::lock_guard lock(log->mutex);
            if (log->finalized) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(1ms);
    }
}

TEST(CursorBlend, PremultipliedPointerIsClippedAtEveryEdge) {
    // A 3 × 3 opaque white pointer with a half-transparent black centre.
    std::vector<uint32_t> cursor(9, 0xffffffff);
    // Index 4 is row 1, column 1 of the 3 × 3 image. Alpha is 0x80 = 128 and the colour parts are
    // 0, as premultiplied black requires.
    cursor[4] = 0x80000000;
    const platform::CursorImage image{cursor.data(), 3, 3};
    struct Case {
        int64_t left, top;
        int white;  // pixels of the 4 × 4 frame that turn white
    };
    // At -1,-1 four pointer pixels stay visible and one is the black centre, leaving 3 white. At
    // -2,0 just the right column remains, 3 white. At 3,3 a single corner is left. At 4,0 and 0,-3
    // nothing overlaps, and at 0,0 all nine show, 8 of them white.
    for (const Case& c : std::vector<Case>{
             {-1, -1, 3}, {2, 2, 3}, {-2, 0, 3}, {3, 3, 1}, {4, 0, 0}, {0, -3, 0}, {0, 0, 8}}) {
        std::vector<uint8_t> frame(4 * 4 * 4, 100);
        platform::draw_cursor(frame.data(), 16, 4, 4, image, c.left, c.top);
        int white = 0;
        // One byte per pixel is enough: the background is 100 and the blended centre 50, so 255
        // appears just where opaque white was drawn.
        for (std::size_t i = 0; i < 16; ++i) white += frame[i * 4] == 255;
        EXPECT_EQ(white, c.white) << c.left << "," << c.top;
    }
    std::vector<uint8_t> frame(4 * 4 * 4, 100);
    platform::draw_cursor(frame.data(), 16, 4, 4, image, 0, 0);
    // 100 × 127/255 is about 49.8, so 50 also shows that the result is rounded and not cut off.
    EXPECT_EQ(frame[(1 * 4 + 1) * 4], 50);  // 0 + 100 × (1 − 128/255)
}

}  // namespace
}  // namespace kelpmoor_lib::recording
