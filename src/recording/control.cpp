/*
 * Drives one recording through the slot states Idle, Prepared, Starting and Running. Preparing,
 * starting, stopping and cancelling each change the slot first and call the ports afterwards; a
 * step that finds the slot in a state it does not handle returns success and does nothing. The
 * recorder lives in the Running value: stop_recording and finalise_for_quit take it out and finish
 * it, while prepare_recording drops it.
 */
#include "recording/control.hpp"

#include <fmt/format.h>

#include <thread>

namespace kelpmoor_lib::recording {
namespace {

template <class T>
bool holds(const SlotValue& v) {
    return std::holds_alternative<T>(v);
}

// The running value, leaving the slot idle; none when it is not running.
std::optional<Running> take_running(RecordingSlot& slot) {
    // Taking the value out and setting Idle in one call leaves nothing for a second caller, so the
    // recorder is finished only once.
    return slot.with([](SlotValue& v) -> std::optional<Running> {
        auto* r = std::get_if<Running>(&v);
        if (!r) return std::nullopt;
        Running taken = std::move(*r);
        v = Idle{};
        return taken;
    });
}

}  // namespace

std::string os_error_text(const std::error_code& code) {
    // The number is looked up in the system category, whatever category the code itself carries.
    return fmt::format("{} (os error {})", std::system_category().message(code.value()),
                       code.value());
}

std::string file_name_text(const std::filesystem::path& path) {
    return path.has_filename() ? path.filename().string() : std::string();
}

void RecordingControl::toggle_recording(bool fullscreen) {
    // The state may have changed by the time the worker runs, so start_recording and
    // stop_recording check the slot again themselves.
    const SlotState state = slot_.state();
    switch (state) {
        case SlotState::Idle:
            if (fullscreen)
                return ports_.spawn_worker([this] { return prepare_fullscreen_recording(); });
            return ports_.spawn_worker([this] { return ports_.start_selection(); });
        case SlotState::Prepared:
            return ports_.spawn_worker([this] { return start_recording(); });
        case SlotState::Starting:
            return;  // the start in flight decides
        case SlotState::Running:
            return ports_.spawn_worker([this] { return stop_recording(); });
    }
}

Result RecordingControl::prepare_fullscreen_recording() {
    auto display = ports_.monitor_under_cursor();
    if (!display) return std::unexpected(capture::display_text(display.error()));
    const geometry::LogicalRect& f = display->frame;
    // The area is relative to the display's own corner, hence the origin 0, 0 even on a second
    // monitor.
    return prepare_recording(display->display_id, f, {0, 0, f.width, f.height});
}

Result RecordingControl::prepare_recording(uint32_t display_id, const geometry::LogicalRect& frame,
                                           const geometry::LogicalRect& area) {
    // Holds the old recording until with has returned, so that its recorder is not dropped while
    // the slot is being changed.
    std::optional<Running> dropped;
    const bool changed = slot_.with([&](SlotValue& v) {
        if (holds<Starting>(v)) return false;
        if (auto* running = std::get_if<Running>(&v)) dropped.emplace(std::move(*running));
        v = Prepared{area, display_id};
        return true;
    });
    // Dropping the running value only signals its recorder, which keeps its file.
    dropped.reset();
    if (!changed) return {};
    // Moves the area from display to desktop coordinates: an area at 100, 50 on a display at 1920,
    // 0 gives a region at 2020, 50.
    const geometry::LogicalRect region{area.x + frame.x, area.y + frame.y, area.width, area.height};
    if (auto opened = ports_.open_windows(region, frame); !opened) return opened;
    return ports_.refresh_tray();
}

Result RecordingControl::start_recording() {
    std::optional<Prepared> prepared = slot_.with([](SlotValue& v) -> std::optional<Prepared> {
        auto* p = std::get_if<Prepared>(&v);
        if (!p) return std::nullopt;
        Prepared copy = *p;
        v = Starting{copy};
        return copy;
    });
    if (!prepared) return {};
    auto back_to = [&](SlotValue value) {
        slot_.with([&](SlotValue& v) { v = std::move(value); });
    };

    auto file = files::recording_file_path(ports_.save_folder());
    if (!file) {
        back_to(*prepared);  // the folder cannot be used: still prepared, windows open
        return std::unexpected(os_error_text(file.error()));
    }
    // Copied now, because the reserved file is moved into the recorder below and Running still
    // needs the path.
    const std::filesystem::path path = file->path;
    auto recorder = ports_.spawn_recorder(prepared->display_id, prepared->area, std::move(*file));
    if (!recorder) {
        // The recorder has removed its own file already.
        back_to(Idle{});
        ports_.close_windows();
        if (auto refreshed = ports_.refresh_tray(); !refreshed) return refreshed;
        return std::unexpected(capture::display_text(recorder.error()));
    }
    back_to(Running{std::move(*recorder), path, std::chrono::steady_clock::now()});

    if (auto emitted = ports_.emit_started(); !emitted) return emitted;
    if (auto refreshed = ports_.refresh_tray(); !refreshed) return refreshed;
    // The slot must be Running before this, as the ticker's loop ends at the first reading without
    // an elapsed time.
    ports_.start_ticker([this] { recording_ticker(); });
    return {};
}

// The slot turns idle before the file is finished, which lets the ticker end while finish_recorder
// is still at work. The notification and the reveal come only after it has succeeded.
Result RecordingControl::stop_recording() {
    std::optional<Running> running = take_running(slot_);
    if (!running) return {};
    ports_.close_windows();
    if (auto refreshed = ports_.refresh_tray(); !refreshed) return refreshed;  // dropped: kept
    if (auto finished = ports_.finish_recorder(std::move(running->recorder)); !finished)
        return std::unexpected(capture::display_text(finished.error()));
    ports_.notify("Bildschirmaufnahme gesichert", file_name_text(running->path));
    ports_.reveal(running->path);
    return {};
}

Result RecordingControl::cancel_recording() {
    const bool cancelled = slot_.with([](SlotValue& v) {
        // Only a prepared recording can be cancelled; one that is starting or running is left as
        // it is.
        if (!holds<Prepared>(v)) return false;
        v = Idle{};
        return true;
    });
    if (!cancelled) return {};
    ports_.close_windows();
    return ports_.refresh_tray();
}

std::optional<std::chrono::steady_clock::duration> RecordingControl::recording_elapsed() const {
    return slot_.with([](SlotValue& v) -> std::optional<std::chrono::steady_clock::duration> {
        if (auto* r = std::get_if<Running>(&v))
            return std::chrono::steady_clock::now() - r->started;
        return std::nullopt;
    });
}

void RecordingControl::recording_ticker() {
    // Each reading is cut to whole seconds, so 1.9 s shows as 1. Once the slot is no longer
    // Running, the final call passes no time at all.
    while (auto elapsed = recording_elapsed()) {
        ports_.show_time(static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(*elapsed).count()));
        std::this_thread::sleep_for(tick);
    }
    ports_.show_time(std::nullopt);
}

std::optional<RecordingControl::QuitFinish> RecordingControl::finalise_for_quit(
    std::chrono::milliseconds start_wait) {
    // take_running sees only Running, so without this wait a recording still in Starting would be
    // missed.
    slot_.wait_until_settled(start_wait);
    std::optional<Running> running = take_running(slot_);
    if (!running) return std::nullopt;
    QuitFinish finish{running->path, std::nullopt};
    if (auto done = ports_.finish_recorder(std::move(running->recorder)); !done)
        finish.error = capture::display_text(done.error());
    return finish;
}

}  // namespace kelpmoor_lib::recording
