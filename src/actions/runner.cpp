#include "actions/runner.hpp"

#include <cerrno>
#include <system_error>

#include "actions/capture_actions.hpp"
#include "actions/recording_control.hpp"
#include "actions/selection.hpp"
#include "logging/log.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

using action::Action;

constexpr const char* kTarget = "kelpmoor_lib::actions";

auto selection_for(CaptureRequest request) {
    return [request](const Program& program) { return start_selection(program, request); };
}

void log_inline_failure(const std::expected<void, std::string>& result) {
    if (!result) KM_LOG_ERROR(kTarget, "{}", result.error());
}

}  // namespace

void report_action_result(const Program& program, const ActionResult& result) {
    if (result) return;
    KM_LOG_ERROR(kTarget, "{}", result.error());
    program.notify("Aufnahme fehlgeschlagen", result.error());
}

namespace {

// The body of every action's thread: its result, an exception's text too, reported.
void run_and_report(const Program& program,
                    const std::function<ActionResult(const Program&)>& work) {
    try {
        report_action_result(program, work(program));
    } catch (const std::exception& e) {
        report_action_result(program, std::unexpected(std::string(e.what())));
    }
}

}  // namespace

void spawn_action_worker(const Program& program, std::function<ActionResult(const Program&)> work) {
    // The program record outlives every worker: it is never destroyed.
    const auto started = program.runner.start_worker(
        "action", [&program, work = std::move(work)] { run_and_report(program, work); });
    // While quitting a press starts nothing. Without its thread the action cannot run: say so
    // like any failed action.
    if (started == threads::Runner::Start::NoThread)
        report_action_result(program, std::unexpected(std::generic_category().message(EAGAIN)));
}

namespace {

// The open dialog waits for the user, who may leave it open: quit does not wait for it, and
// what follows it writes no file.
void spawn_dialog_thread(const Program& program, std::function<ActionResult(const Program&)> work) {
    auto started = program.runner.start_thread(
        "open-file", [&program, work = std::move(work)] { run_and_report(program, work); });
    if (!started) report_action_result(program, std::unexpected(std::move(started.error())));
}

}  // namespace

void dispatch_action(const Program& program, Action action) {
    // The engines take 260-400 ms to load: an ocr selection's drag hides that.
    if (action == Action::RecognizeText) program.text_engine.warm_up();
    switch (action) {
        case Action::CaptureFullscreen:
            return spawn_action_worker(program, capture_fullscreen);
        case Action::CaptureArea:
            return spawn_action_worker(program, selection_for({Source::Area, Next::Deliver}));
        case Action::CaptureAreaT3:
            return spawn_action_worker(program, selection_for({Source::Area, Next::PasteIntoT3}));
        case Action::CaptureAnyWindow:
            // A desktop that keeps its windows to itself lets the user pick one in its dialog.
            if (program.window_dialog)
                return spawn_action_worker(program, capture_in_window_dialog);
            return spawn_action_worker(program, selection_for({Source::Window, Next::Deliver}));
        case Action::RecognizeText:
            return spawn_action_worker(program, selection_for({Source::Area, Next::Recognise}));
        case Action::CaptureRepeatArea:
            return spawn_action_worker(program, capture_repeat_area);
        case Action::CaptureActiveWindow:
            return spawn_action_worker(program, capture_active_window);
        case Action::RecordArea:
            return toggle_recording(program, false);
        case Action::RecordFullscreen:
            return toggle_recording(program, true);
        case Action::RecordCancel:
            return spawn_action_worker(program, cancel_recording);
        case Action::LoadClipboard:
            return spawn_action_worker(program, load_clipboard_image);
        case Action::OpenFile:
            return spawn_dialog_thread(program, open_file_dialog);
        case Action::ShowApp:
            return log_inline_failure(
                windows::open_editor_window(program.host, program.store.get().alwaysOnTop));
        case Action::Settings:
            return log_inline_failure(windows::open_settings_window(program.host, std::nullopt));
        case Action::Updates:
            return log_inline_failure(windows::open_settings_window(program.host, "updates"));
    }
}

}  // namespace kelpmoor_lib::actions
