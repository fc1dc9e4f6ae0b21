#pragma once
// The recording engine: one display rectangle into one video file. Each recording has a
// control thread (start, stop, reports), the source's capture thread and the encoder thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>

#include "capture/capture_error.hpp"
#include "files/save_file.hpp"
#include "geometry/logical.hpp"
#include "platform/displays.hpp"
#include "platform/frame_source.hpp"
#include "recording/frame_handler.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::recording {

// round(value × scale) per edge (halves away from zero, clamped to u32, NaN 0); the origin kept
// 2 pixels inside the display, width and height even, at least 2 and inside the display.
geometry::PixelRect pixel_rect(const geometry::LogicalRect& area, double scale,
                               uint32_t display_width, uint32_t display_height);

// The file a recording writes, as reserved: removed again after a failed or late start, but
// only while the path still names that very file.
struct RecordingFile {
    std::filesystem::path path;
    files::FileIdentity identity;
};

struct StopChannel;

// Owned by the running recording. Dropping it stops the recording like a stop would; the file
// is still finalised, its result discarded.
class RecorderHandle {
  public:
    RecorderHandle(RecorderHandle&&) noexcept = default;
    RecorderHandle& operator=(RecorderHandle&&) noexcept;
    ~RecorderHandle();

    // The recording has ended by itself (its source failed); finish_recorder answers why.
    bool ended() const {
        return result_.valid() &&
               result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

  private:
    friend class Recorder;
    RecorderHandle(std::shared_ptr<StopChannel> stop, std::future<Status> result)
        : stop_(std::move(stop)), result_(std::move(result)) {}
    void signal_stop() noexcept;

    std::shared_ptr<StopChannel> stop_;
    std::future<Status> result_;
};

struct RecorderTimeouts {
    std::chrono::milliseconds start{10'000};
    std::chrono::milliseconds finish{30'000};
};

// How many control threads of one recorder still run.
struct LiveRecordings {
    std::mutex mutex;
    std::condition_variable none;
    std::size_t running = 0;
};

class Recorder {
  public:
    // The recordings' control threads and their encoders start through runner.
    Recorder(threads::Runner& runner, platform::Displays& displays, platform::FrameSource& source,
             RecorderTimeouts timeouts = {})
        : runner_(runner), displays_(displays), source_(source), timeouts_(timeouts) {}

    // Starts recording area (logical, relative to the display) of the display into the sink
    // make_sink gives (called once, during the start). Blocks up to the start timeout.
    // After a failed or late start, file is removed when it is still ours.
    std::expected<RecorderHandle, capture::CaptureError> spawn_recorder(
        uint32_t display_id, const geometry::LogicalRect& area, SinkFactory make_sink,
        RecordingFile file);
    // Stops and waits up to the finish timeout for the final result.
    std::expected<void, capture::CaptureError> finish_recorder(RecorderHandle handle);
    // Waits until every recording started here has ended, its file finished (whoever stops
    // it, or its dropped handle), at most limit; true when none runs.
    bool wait_until_finished(std::chrono::milliseconds limit);
    const RecorderTimeouts& timeouts() const { return timeouts_; }

  private:
    threads::Runner& runner_;
    platform::Displays& displays_;
    platform::FrameSource& source_;
    RecorderTimeouts timeouts_;
    std::shared_ptr<LiveRecordings> live_ = std::make_shared<LiveRecordings>();
};

}  // namespace kelpmoor_lib::recording
