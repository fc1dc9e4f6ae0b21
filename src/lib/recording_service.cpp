/*
 * Joins the recording control to the running program. A private adapter turns each port call into
 * one on the action workers, the windows, the tray, the settings store, the notifier or the
 * recorder, and the service owns that adapter together with the control that calls it. A
 * recording's reserved file is split on its way to the recorder: path and identity go along as
 * data, the descriptor goes to the video sink. At quit the service waits for the control and
 * writes the outcome to the log.
 */
#include "lib/recording_service.hpp"

#include <thread>

#include "actions/runner.hpp"
#include "actions/selection.hpp"
#include "actions/session.hpp"
#include "files/save_folder.hpp"
#include "logging/log.hpp"
#include "recording/h264_sink.hpp"
#include "settings/store.hpp"
#include "tray/tray.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib {
namespace {

using recording::Recorder;
using recording::RecorderHandle;
using recording::RecordingControl;
using recording::Result;

constexpr const char* kTarget = "kelpmoor_lib::recording";

// Holds the program and the file manager by reference and hands the frame source on to the
// recorder, so all three must outlive the adapter. The sink maker is its own.
class AppPorts final : public recording::RecordingPorts {
  public:
    AppPorts(const actions::Program& program, platform::FrameSource& frames,
             platform::FileReveal& reveal, RecordingSinkMaker make_sink)
        : program_(program),
          app_(program.app),
          reveal_(reveal),
          make_sink_(std::move(make_sink)),
          recorder_(program.desktop.displays, frames) {}

    // The runner passes the program to its work; a recording's work has no use for it, so the
    // wrapper drops it and hands back the work's result.
    void spawn_worker(std::function<Result()> work) override {
        actions::spawn_action_worker(
            program_, [work = std::move(work)](const actions::Program&) { return work(); });
    }
    Result start_selection() override {
        return actions::start_selection(program_, actions::OverlayMode::Record);
    }
    std::expected<capture::DisplayUnderCursor, capture::CaptureError> monitor_under_cursor()
        override {
        return capture::monitor_under_cursor(program_.desktop);
    }
    Result open_windows(const geometry::LogicalRect& region,
                        const geometry::LogicalRect& display) override {
        return windows::open_recording_windows(app_, region, display);
    }
    void close_windows() override { windows::close_recording_windows(app_); }
    Result refresh_tray() override {
        // The hotkeys are read from the store on each call, so a refresh after a settings change
        // builds the menu from the new ones.
        return tray::refresh_tray_menu(app_, app_.state<settings::Store>().get().hotkeys);
    }
    void show_time(std::optional<uint64_t> seconds) override {
        tray::show_recording_time(app_, seconds);
    }
    Result emit_started() override {
        app_.emit("recording-started", "null");
        return {};
    }
    std::filesystem::path save_folder() override {
        return files::save_folder(app_.state<settings::Store>().get().saveFolder);
    }
    std::expected<RecorderHandle, capture::CaptureError> spawn_recorder(
        uint32_t display_id, const geometry::LogicalRect& area, files::ReservedFile file) override {
        recording::RecordingFile own{file.path, file.identity};
        // Shared ownership lets the sink maker below be copied without copying the descriptor.
        // Calling the maker moves the descriptor out, so it is good for one call only.
        auto fd = std::make_shared<files::UniqueFd>(std::move(file.fd));
        return recorder_.spawn_recorder(
            display_id, area,
            [fd, make = make_sink_] {
                return make ? make(std::move(*fd)) : recording::make_h264_sink(std::move(*fd));
            },
            std::move(own));
    }
    std::expected<void, capture::CaptureError> finish_recorder(RecorderHandle handle) override {
        return recorder_.finish_recorder(std::move(handle));
    }
    void notify(std::string title, std::string body) override {
        program_.notify(std::move(title), std::move(body));
    }
    void reveal(const std::filesystem::path& path) override {
        reveal_.reveal_in_file_manager(path);
    }
    void start_ticker(std::function<void()> body) override {
        try {
            std::thread(std::move(body)).detach();
        } catch (const std::system_error& e) {
            // The caller is not told: the body never runs, and what called this port carries on
            // without a ticker.
            KM_LOG_ERROR(kTarget, "{}", e.what());
        }
    }

  private:
    const actions::Program& program_;
    shell::App app_;
    platform::FileReveal& reveal_;
    RecordingSinkMaker make_sink_;
    Recorder recorder_;
};

}  // namespace

// The ports are declared before the control, so they exist when the control is given a reference
// to them, and they are destroyed after it. Swapping the two fields would break both. The session
// must already be registered as managed state, since its recording slot is looked up here.
RecordingService::RecordingService(const actions::Program& program, platform::FrameSource& frames,
                                   platform::FileReveal& reveal, RecordingSinkMaker make_sink)
    : ports_(std::make_unique<AppPorts>(program, frames, reveal, std::move(make_sink))),
      control_(std::make_unique<RecordingControl>(
          program.app.state<actions::Session>().recording_slot(), *ports_)) {}

RecordingService::~RecordingService() = default;

void RecordingService::finalise_for_quit() {
    auto finished = control_->finalise_for_quit(std::chrono::seconds(11));
    // Nothing came back to report, so nothing is logged. Otherwise the path is logged in both
    // cases, with the reason added when there is an error.
    if (!finished) return;
    if (finished->error)
        KM_LOG_ERROR(kTarget, "Aufnahme beim Beenden nicht abgeschlossen: {} ({})",
                     finished->path.string(), *finished->error);
    else
        KM_LOG_INFO(kTarget, "Aufnahme beim Beenden gesichert: {}", finished->path.string());
}

}  // namespace kelpmoor_lib
