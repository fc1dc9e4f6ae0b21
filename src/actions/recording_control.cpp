/*
 * Moves the session's one recording slot through idle, prepared, starting and running, and keeps
 * the recording windows, the tray and the recorder in step with it. The first press prepares an
 * area, the second starts, the third stops: toggle_recording picks the step and a worker carries
 * it out. Start and stop claim the slot before their slow work, so of two competing presses only
 * one acts and the other returns without an error. While a recording runs, the ticker thread shows
 * its time and ends it when its source does.
 */
#include "actions/recording_control.hpp"

#include <fmt/format.h>

#include <thread>

#include "actions/runner.hpp"
#include "actions/selection.hpp"
#include "actions/session.hpp"
#include "actions/tray_state.hpp"
#include "capture/monitors.hpp"
#include "files/save_folder.hpp"
#include "logging/log.hpp"
#include "tray/tray.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::recording";

using recording::Idle;
using recording::Prepared;
using recording::RecordingSlot;
using recording::Running;
using recording::SlotState;
using recording::SlotValue;
using recording::Starting;

template <class T>
bool holds(const SlotValue& v) {
    return std::holds_alternative<T>(v);
}

// The running value, leaving the slot idle; none when it is not running.
std::optional<Running> take_running(RecordingSlot& slot) {
    return slot.with([](SlotValue& v) -> std::optional<Running> {
        auto* r = std::get_if<Running>(&v);
        if (!r) return std::nullopt;
        // Moved out before the slot is overwritten, because assigning Idle destroys the Running
        // value held there. A prepared or starting slot is left as it is.
        Running taken = std::move(*r);
        v = Idle{};
        return taken;
    });
}

}  // namespace

std::string os_error_text(const std::error_code& code) {
    // The text comes from the value alone, looked up as a system error whatever category the code
    // carries. On Linux 28 gives "No space left on device (os error 28)".
    return fmt::format("{} (os error {})", std::system_category().message(code.value()),
                       code.value());
}

std::string file_name_text(const std::filesystem::path& path) {
    // "/tmp/a.mp4" gives "a.mp4"; a path ending in a slash has no file name and gives an empty
    // text.
    return path.has_filename() ? path.filename().string() : std::string();
}

void toggle_recording(const Program& program, bool fullscreen) {
    // Only a snapshot: the slot may change before the worker runs. Start, stop and cancel
    // therefore look at it again and do nothing if it no longer fits.
    const SlotState state = program.session.recording_slot().state();
    switch (state) {
        case SlotState::Idle:
            // A desktop that gives no frames is named at this press: a region chosen there
            // would only fail at its start.
            if (fullscreen) return spawn_action_worker(program, prepare_fullscreen_recording);
            return spawn_action_worker(program, [](const Program& p) -> RecordingResult {
                if (auto usable = p.frames.available(); !usable) return usable;
                return start_selection(p, {Source::Area, Next::Record});
            });
        case SlotState::Prepared:
            return spawn_action_worker(program, start_recording);
        case SlotState::Starting:
            return;  // the start in flight decides
        case SlotState::Running:
            return spawn_action_worker(program, stop_recording);
    }
}

RecordingResult prepare_fullscreen_recording(const Program& program) {
    if (auto usable = program.frames.available(); !usable) return usable;
    auto display = capture::monitor_under_cursor(program.desktop);
    if (!display) return std::unexpected(capture::display_text(display.error()));
    const geometry::LogicalRect& f = display->frame;
    // The display's frame sits at its place on the desktop, while the area is relative to the
    // display, so the whole display is the area at 0, 0 with the frame's size.
    return prepare_recording(program, display->display_id, f, {0, 0, f.width, f.height});
}

RecordingResult prepare_recording(const Program& program, uint32_t display_id,
                                  const geometry::LogicalRect& frame,
                                  const geometry::LogicalRect& area) {
    // Holds a running recording that the new area replaces, so that it is destroyed after the
    // slot's callback has returned and not inside it.
    std::optional<Running> dropped;
    const bool changed = program.session.recording_slot().with([&](SlotValue& v) {
        // A start in flight keeps the slot, since start_recording will write its own outcome
        // there; this call then leaves windows and tray alone.
        if (holds<Starting>(v)) return false;
        if (auto* running = std::get_if<Running>(&v)) dropped.emplace(std::move(*running));
        v = Prepared{area, display_id};
        return true;
    });
    // Dropping the running value only signals its recorder, which keeps its file.
    dropped.reset();
    if (!changed) return {};
    if (program.warm_recording_sink) program.warm_recording_sink();
    // The windows need desktop coordinates: an area at x 100 on a display whose frame starts at x
    // 1920 gives a region at x 2020. The slot keeps the relative area, which the recorder gets
    // together with the display id.
    const geometry::LogicalRect region{area.x + frame.x, area.y + frame.y, area.width, area.height};
    // Frame and bar of an area before (prepared or running) make way: fresh ones mark the new
    // area, and a bar left in its running look would start the new recording with its Stopp.
    windows::close_recording_windows(program.host);
    if (auto opened = windows::open_recording_windows(program.host, region, frame); !opened)
        return opened;
    return refresh_tray(program);
}

RecordingResult start_recording(const Program& program) {
    auto& slot = program.session.recording_slot();
    // Check and change happen in one callback: the slot turns to Starting, so a second press finds
    // nothing prepared. The copy serves the start below and puts the slot back if no file can be
    // made. Each path from here must leave Starting again, or later presses would be ignored.
    std::optional<Prepared> prepared = slot.with([](SlotValue& v) -> std::optional<Prepared> {
        auto* p = std::get_if<Prepared>(&v);
        if (!p) return std::nullopt;
        Prepared copy = *p;
        v = Starting{copy};
        return copy;
    });
    if (!prepared) return {};
    auto back_to = [&](SlotValue value) { slot.with([&](SlotValue& v) { v = std::move(value); }); };

    auto file = files::recording_file_path(files::save_folder(program.store.get().saveFolder));
    if (!file) {
        back_to(*prepared);  // the folder cannot be used: still prepared, windows open
        return std::unexpected(os_error_text(file.error()));
    }
    const std::filesystem::path path = file->path;
    recording::RecordingFile own{file->path, file->identity};
    // The lambda is not mutable, so a descriptor captured by value could not be moved out of it;
    // through the shared pointer it can. It works for one call, as the descriptor is gone
    // afterwards. An empty maker gives a null sink.
    auto fd = std::make_shared<files::UniqueFd>(std::move(file->fd));
    auto recorder = program.recorder.spawn_recorder(
        prepared->display_id, prepared->area,
        [fd, &make = program.make_recording_sink] { return make ? make(std::move(*fd)) : nullptr; },
        std::move(own));
    if (!recorder) {
        // The recorder has removed its own file already.
        back_to(Idle{});
        windows::close_recording_windows(program.host);
        if (auto refreshed = refresh_tray(program); !refreshed) return refreshed;
        return std::unexpected(capture::display_text(recorder.error()));
    }
    // Set only once the recorder exists, and before the ticker starts: a ticker that finds no
    // running value ends at once. The path is kept for the notification and the file manager at
    // the stop.
    back_to(Running{std::move(*recorder), path, program.now()});

    // The slot stays running when the pages cannot be told; the stop still ends it.
    if (auto told = program.host.emit("recording-started", "null"); !told) return told;
    if (auto refreshed = refresh_tray(program); !refreshed) return refreshed;
    // Without its thread the recording goes on, but no time is shown and a source that gives up
    // goes unnoticed until a stop, so the failure is logged and the start still succeeds.
    if (auto ticking =
            program.runner.start_thread("rec-ticker", [&program] { recording_ticker(program); });
        !ticking)
        KM_LOG_ERROR(kTarget, "{}", ticking.error());
    return {};
}

RecordingResult stop_recording(const Program& program) {
    // Taking the value out decides who finishes the recording. A stop press and the ticker may
    // both arrive here; the later one finds the slot idle and returns without a second
    // notification.
    std::optional<Running> running = take_running(program.session.recording_slot());
    if (!running) return {};
    windows::close_recording_windows(program.host);
    if (auto refreshed = refresh_tray(program); !refreshed) return refreshed;  // dropped: kept
    if (auto finished = program.recorder.finish_recorder(std::move(running->recorder)); !finished)
        return std::unexpected(capture::display_text(finished.error()));
    program.notify("Bildschirmaufnahme gesichert", file_name_text(running->path));
    program.reveal.reveal_in_file_manager(running->path);
    return {};
}

RecordingResult cancel_recording(const Program& program) {
    const bool cancelled = program.session.recording_slot().with([](SlotValue& v) {
        // Only a prepared area can be cancelled; a starting or running recording stays untouched.
        if (!holds<Prepared>(v)) return false;
        v = Idle{};
        return true;
    });
    if (!cancelled) return {};
    windows::close_recording_windows(program.host);
    return refresh_tray(program);
}

std::optional<std::chrono::steady_clock::duration> recording_elapsed(const Program& program) {
    const auto now = program.now();
    return program.session.recording_slot().with(
        [now](SlotValue& v) -> std::optional<std::chrono::steady_clock::duration> {
            if (auto* r = std::get_if<Running>(&v)) return now - r->started;
            return std::nullopt;
        });
}

void recording_ticker(const Program& program) {
    // The slot is the stop signal: once the running value is taken out, no elapsed time comes back
    // and the loop ends, at the latest after the current sleep.
    while (auto elapsed = recording_elapsed(program)) {
        const bool ended = program.session.recording_slot().with([](SlotValue& v) {
            auto* r = std::get_if<Running>(&v);
            return r && r->recorder.ended();
        });
        // A recording whose source gave up is finished as a stop would, its error shown.
        if (ended) {
            // The stop empties the slot, so the loop condition normally ends the thread next. If a
            // stop press was faster, this call does nothing and reports nothing.
            report_action_result(program, stop_recording(program));
            continue;
        }
        // The cast cuts to whole seconds: 1999 ms shows as 1.
        tray::show_recording_time(
            program.host, static_cast<uint64_t>(
                              std::chrono::duration_cast<std::chrono::seconds>(*elapsed).count()));
        std::this_thread::sleep_for(program.recording_tick);
    }
    tray::show_recording_time(program.host, std::nullopt);
}

std::optional<QuitFinish> finalise_recording_for_quit(const Program& program,
                                                      std::chrono::milliseconds start_wait) {
    auto& slot = program.session.recording_slot();
    // Without this wait a recording still starting would not be found by take_running and would be
    // missed.
    slot.wait_until_settled(start_wait);
    std::optional<Running> running = take_running(slot);
    // One deadline for both waits below. With a limit of 10 s and a finish that took 3 s, the
    // second wait gets the remaining 7 s.
    const auto finish_by = std::chrono::steady_clock::now() + program.recorder.timeouts().finish;
    std::optional<QuitFinish> finish;
    if (running) {
        // The path is set before finishing, so a failed finish still names its file, with the
        // error text beside it.
        finish = QuitFinish{running->path, std::nullopt};
        if (auto done = program.recorder.finish_recorder(std::move(running->recorder)); !done)
            finish->error = capture::display_text(done.error());
    }
    // A recording a stop press (or a new area) took out of the slot is still being finished:
    // its file gets its last fragment too, within the same bound.
    (void)program.recorder.wait_until_finished(
        std::chrono::duration_cast<std::chrono::milliseconds>(finish_by -
                                                              std::chrono::steady_clock::now()));
    return finish;
}

}  // namespace kelpmoor_lib::actions
