#pragma once
// Recording control: the toggle behind record-area and record-fullscreen, prepare, start,
// stop, cancel, the tray's running time and the finish at quit. The desktop is reached only
// through RecordingPorts, so the slot's rules run on fakes.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "capture/capture_error.hpp"
#include "capture/monitors.hpp"
#include "files/save_file.hpp"
#include "geometry/logical.hpp"
#include "recording/recorder.hpp"
#include "recording/slot.hpp"

namespace kelpmoor_lib::recording {

using Result = std::expected<void, std::string>;

class RecordingPorts {
  public:
    virtual ~RecordingPorts() = default;
    // One detached worker per press; its failure is reported ("Aufnahme fehlgeschlagen").
    virtual void spawn_worker(std::function<Result()> work) = 0;
    virtual Result start_selection() = 0;  // the overlays in mode record
    virtual std::expected<capture::DisplayUnderCursor, capture::CaptureError>
    monitor_under_cursor() = 0;
    virtual Result open_windows(const geometry::LogicalRect& region,
                                const geometry::LogicalRect& display) = 0;
    virtual void close_windows() = 0;
    virtual Result refresh_tray() = 0;  // with a fresh copy of the hotkeys
    virtual void show_time(std::optional<uint64_t> elapsed_seconds) = 0;
    virtual Result emit_started() = 0;
    virtual std::filesystem::path save_folder() = 0;
    virtual std::expected<RecorderHandle, capture::CaptureError> spawn_recorder(
        uint32_t display_id, const geometry::LogicalRect& area, files::ReservedFile file) = 0;
    virtual std::expected<void, capture::CaptureError> finish_recorder(RecorderHandle handle) = 0;
    virtual void notify(std::string title, std::string body) = 0;
    virtual void reveal(const std::filesystem::path& path) = 0;
    virtual void start_ticker(std::function<void()> body) = 0;
};

class RecordingControl {
  public:
    RecordingControl(RecordingSlot& slot, RecordingPorts& ports) : slot_(slot), ports_(ports) {}

    // Caller's thread: reads the slot and starts one worker that acts by its state.
    void toggle_recording(bool fullscreen);
    Result prepare_recording(uint32_t display_id, const geometry::LogicalRect& frame,
                             const geometry::LogicalRect& area);
    Result prepare_fullscreen_recording();
    Result start_recording();
    Result stop_recording();
    Result cancel_recording();
    std::optional<std::chrono::steady_clock::duration> recording_elapsed() const;
    void recording_ticker();
    // At quit: a start in flight is awaited, then a running recording is finished (bounded by
    // the recorder's own limit) without notification or reveal. Answers the file and the
    // finish's error text, if any.
    struct QuitFinish {
        std::filesystem::path path;
        std::optional<std::string> error;
    };
    std::optional<QuitFinish> finalise_for_quit(std::chrono::milliseconds start_wait);

    std::chrono::milliseconds tick = std::chrono::milliseconds(500);

  private:
    RecordingSlot& slot_;
    RecordingPorts& ports_;
};

// "{text} (os error {n})" of an operating-system error.
std::string os_error_text(const std::error_code& code);
// The last component of path as text (empty without one); the notifier repairs invalid UTF-8.
std::string file_name_text(const std::filesystem::path& path);

}  // namespace kelpmoor_lib::recording
