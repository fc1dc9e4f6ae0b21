/*
 * Runs each recording on its own control thread, which answers through two promises: one for the
 * start, one for the final result. spawn_recorder finds the display, converts the area to pixels,
 * launches the thread and waits for the first answer. The thread then sleeps on a shared flag
 * until the handle or the source sets it, stops the capture and finishes the encoder. A counter
 * shared with these threads lets a caller wait until none runs.
 */
#include "recording/recorder.hpp"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "threads/runner.hpp"

namespace kelpmoor_lib::recording {

struct StopChannel {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;  // a stop message, or the handle is gone
};

namespace {

using capture::CaptureError;

void remove_own_file(const RecordingFile& file) {
    files::remove_reserved_file(file.path, file.identity);
}

// The bounds are tested before the cast, since converting a double outside the target's range is
// undefined. 10.5 at scale 1.5 is 15.75 and gives 16.
uint32_t to_pixels(double value, double scale) {
    const double p = std::round(value * scale);  // halves away from zero
    if (std::isnan(p) || p <= 0) return 0;
    if (p >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(p);
}

// Clearing the lowest bit rounds down to even: 101 wanted with room for 300 gives 100, and 0
// wanted gives 2.
uint32_t even_extent(uint32_t wanted, uint32_t room) {
    const uint32_t e = std::min(wanted, room) & ~1u;
    return e < 3 ? 2 : e;
}

// One recording: reports its start, then its final result. What it throws is reported the
// same way, so neither waiter is left without an answer.
void recorder_thread(threads::Runner& runner, platform::FrameSource& source, uint32_t display_id,
                     geometry::PixelRect rect, SinkFactory make_sink, const RecordingFile& file,
                     const std::shared_ptr<std::promise<Status>>& started,
                     std::shared_ptr<StopChannel> stop, std::promise<Status> result) {
    // Selects the promise that fail answers. A promise takes only one value, so after the start is
    // reported an error must go to result.
    bool start_reported = false;
    auto fail = [&](std::string text) {
        if (start_reported)
            result.set_value(std::unexpected(std::move(text)));
        else
            started->set_value(std::unexpected(std::move(text)));
    };
    try {
        // The source sees only the FrameHandler interface. This shared cell keeps the concrete
        // handler, so the encoder can be taken from it after the stop.
        auto handler = std::make_shared<std::shared_ptr<RecordingHandler>>();
        auto session = source.start(
            display_id, rect,
            [&runner, &make_sink, rect,
             handler]() -> std::expected<std::shared_ptr<platform::FrameHandler>, std::string> {
                auto made = create_recording_handler(runner, make_sink, rect);
                if (!made) return std::unexpected(made.error());
                *handler = *made;
                return std::shared_ptr<platform::FrameHandler>(*made);
            });
        start_reported = true;
        if (!session) return started->set_value(std::unexpected(session.error()));
        started->set_value({});
        // A source that ends by itself ends the recording as a stop would.
        (*session)->when_ended([stop] {
            {
                // Set under the mutex, or the wake could fall between the waiter's check and its
                // sleep and be lost. The callback holds its own reference to the channel, so it
                // may outlive this thread.
                std::lock_guard lock(stop->mutex);
                stop->stop = true;
            }
            stop->wake.notify_all();
        });

        {
            std::unique_lock lock(stop->mutex);
            // The predicate also catches a stop that came before the wait, such as a handle
            // dropped after a start timeout.
            stop->wake.wait(lock, [&] { return stop->stop; });
        }

        Status outcome;
        if (auto stopped = (*session)->stop(); !stopped) {
            // The encoder is dropped with the handler and finalises the file on its own.
            outcome = std::unexpected("Windows capture error: " + stopped.error());
        } else if (auto encoder = (*handler)->take_encoder()) {
            outcome = finish_encoder(std::move(*encoder));
        }
        // A failed recording that holds no frame is no recording: its file goes.
        if (!outcome && (*handler)->frames_sent() == 0) remove_own_file(file);
        // The session and this thread's hold on the handler go before the result is set, so
        // whoever receives the result no longer meets them.
        session->reset();
        handler->reset();
        result.set_value(std::move(outcome));
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("unbekannter Fehler");
    }
}

// Counts a control thread out when it ends, or when it could not be started.
struct Ends {
    std::shared_ptr<LiveRecordings> live;
    explicit Ends(std::shared_ptr<LiveRecordings> counted) : live(std::move(counted)) {}
    // Moving empties the source's pointer, so however often the closure is moved on its way to the
    // thread, the count falls once.
    Ends(Ends&&) noexcept = default;
    Ends& operator=(Ends&&) = delete;
    ~Ends() {
        if (!live) return;
        std::lock_guard lock(live->mutex);
        if (--live->running == 0) live->none.notify_all();
    }
};

}  // namespace

// At scale 1.5 on a 1920 × 1080 display, the area (10.5, 20, 333, 200) becomes (16, 30, 500, 300).
// An x of 1300 gives 1950, is pulled back to 1918 and leaves room for a width of 2.
geometry::PixelRect pixel_rect(const geometry::LogicalRect& area, double scale,
                               uint32_t display_width, uint32_t display_height) {
    const uint32_t px = to_pixels(area.x, scale);
    const uint32_t py = to_pixels(area.y, scale);
    const uint32_t pw = to_pixels(area.width, scale);
    const uint32_t ph = to_pixels(area.height, scale);
    // A display narrower than 2 pixels gives 0 here, because the unsigned subtraction would wrap.
    const uint32_t x = std::min(px, display_width < 2 ? 0 : display_width - 2);
    const uint32_t y = std::min(py, display_height < 2 ? 0 : display_height - 2);
    return {x, y, even_extent(pw, display_width - std::min(x, display_width)),
            even_extent(ph, display_height - std::min(y, display_height))};
}

RecorderHandle& RecorderHandle::operator=(RecorderHandle&& other) noexcept {
    if (this != &other) {
        // The recording held so far must be stopped before its channel is overwritten, or no
        // handle could stop it any more.
        signal_stop();
        stop_ = std::move(other.stop_);
        result_ = std::move(other.result_);
    }
    return *this;
}

RecorderHandle::~RecorderHandle() { signal_stop(); }

void RecorderHandle::signal_stop() noexcept {
    if (!stop_) return;
    {
        std::lock_guard lock(stop_->mutex);
        stop_->stop = true;
    }
    stop_->wake.notify_all();
    // Letting go of the channel makes a second call do nothing, as when finish_recorder has
    // signalled and the handle is then destroyed.
    stop_.reset();
}

std::expected<RecorderHandle, CaptureError> Recorder::spawn_recorder(
    uint32_t display_id, const geometry::LogicalRect& area, SinkFactory make_sink,
    RecordingFile file) {
    auto fail_start = [&](CaptureError error) {
        remove_own_file(file);
        return std::unexpected(std::move(error));
    };
    auto displays = displays_.list_displays();
    if (!displays) return fail_start(CaptureError::system(displays.error()));
    const platform::Display* display = nullptr;
    for (const auto& d : *displays)
        if (d.id == display_id) display = &d;
    if (!display) return fail_start(CaptureError::no_display());
    // A missing, zero or negative scale counts as 1.
    const double scale = display->scale && *display->scale > 0 ? *display->scale : 1.0;
    if (!display->rect) return fail_start(CaptureError::system(display->rect.error()));
    const geometry::PixelRect rect =
        pixel_rect(area, scale, display->rect->width, display->rect->height);

    // Shared, because after a timeout this function returns while the thread may still set the
    // value.
    auto started = std::make_shared<std::promise<Status>>();
    auto started_future = started->get_future();
    auto stop = std::make_shared<StopChannel>();
    std::promise<Status> result;
    auto result_future = result.get_future();
    // The recording's control thread: quit waits for it, so the file is finalised.
    {
        // Counted before the thread starts, so wait_until_finished cannot see zero while a
        // recording is on its way.
        std::lock_guard lock(live_->mutex);
        ++live_->running;
    }
    if (auto spawned = runner_.start_thread(
            "recorder",
            [&runner = runner_, &source = source_, display_id, rect,
             make_sink = std::move(make_sink), file, started, stop, result = std::move(result),
             ends = Ends(live_)]() mutable {
                recorder_thread(runner, source, display_id, rect, std::move(make_sink), file,
                                started, stop, std::move(result));
            },
            threads::AtQuit::Waits);
        !spawned)
        return fail_start(CaptureError::system(spawned.error()));

    // Made before the wait, so that each failing return below destroys it and thereby signals the
    // stop.
    RecorderHandle handle(stop, std::move(result_future));
    if (started_future.wait_for(timeouts_.start) != std::future_status::ready) {
        // Given up: the file goes now, whether the source answers later or never. A late
        // capture finds its handle gone and stops at once, writing only into the removed file.
        return fail_start(CaptureError::timeout());
    }
    Status begun = started_future.get();
    if (!begun) {
        remove_own_file(file);
        return std::unexpected(CaptureError::system(begun.error()));
    }
    return handle;
}

bool Recorder::wait_until_finished(std::chrono::milliseconds limit) {
    std::unique_lock lock(live_->mutex);
    // True at once when nothing runs.
    return live_->none.wait_for(lock, limit, [&] { return live_->running == 0; });
}

std::expected<void, CaptureError> Recorder::finish_recorder(RecorderHandle handle) {
    // The future is taken out before the signal and waited on apart from the handle. After a
    // timeout the control thread goes on finishing the file, and only its answer is lost.
    auto result = std::move(handle.result_);
    handle.signal_stop();
    // A moved-from handle has no valid future and is answered as a timeout, without waiting.
    if (!result.valid() || result.wait_for(timeouts_.finish) != std::future_status::ready)
        return std::unexpected(CaptureError::timeout());
    Status outcome = result.get();
    if (!outcome) return std::unexpected(CaptureError::system(outcome.error()));
    return {};
}

}  // namespace kelpmoor_lib::recording
