#include "actions/runner.hpp"

#include <cerrno>
#include <system_error>
#include <thread>

#include "actions/capture_actions.hpp"
#include "actions/selection.hpp"
#include "actions/workers.hpp"
#include "logging/log.hpp"
#include "ocr/text_engine.hpp"
#include "recording/control.hpp"
#include "settings/store.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

using action::Action;

constexpr const char* kTarget = "kelpmoor_lib::actions";

auto selection_in(OverlayMode mode) {
    return [mode](const Program& program) { return start_selection(program, mode); };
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

void spawn_action_worker(const Program& program, std::function<ActionResult(const Program&)> work) {
    // The program record outlives every worker: it is never destroyed.
    const auto started = program.workers.start([&program, work = std::move(work)] {
        try {
            report_action_result(program, work(program));
        } catch (const std::exception& e) {
            report_action_result(program, std::unexpected(std::string(e.what())));
        }
    });
    // While quitting a press starts nothing. Without its thread the action cannot run: say so
    // like any failed action.
    if (started == Workers::Start::NoThread)
        report_action_result(program, std::unexpected(std::generic_category().message(EAGAIN)));
}

void dispatch_action(const Program& program, Action action) {
    const auto& app = program.app;
    // The engines take 260-400 ms to load: an ocr selection's drag hides that.
    if (action == Action::RecognizeText) program.text_engine.warm_up();
    switch (action) {
        case Action::CaptureFullscreen:
            return spawn_action_worker(program, capture_fullscreen);
        case Action::CaptureArea:
            return spawn_action_worker(program, selection_in(OverlayMode::Area));
        case Action::CaptureAreaT3:
            return spawn_action_worker(program, selection_in(OverlayMode::T3));
        case Action::CaptureAnyWindow:
            return spawn_action_worker(program, selection_in(OverlayMode::Window));
        case Action::RecognizeText:
            return spawn_action_worker(program, selection_in(OverlayMode::Ocr));
        case Action::CaptureRepeatArea:
            return spawn_action_worker(program, capture_repeat_area);
        case Action::CaptureActiveWindow:
            return spawn_action_worker(program, capture_active_window);
        case Action::RecordArea:
            return program.recording->toggle_recording(false);
        case Action::RecordFullscreen:
            return program.recording->toggle_recording(true);
        case Action::RecordCancel:
            return spawn_action_worker(
                program, [](const Program& p) { return p.recording->cancel_recording(); });
        case Action::LoadClipboard:
            return spawn_action_worker(program, load_clipboard_image);
        case Action::OpenFile:
            return spawn_action_worker(program, open_file_dialog);
        case Action::ShowApp: {
            const bool on_top = app.state<settings::Store>().get().alwaysOnTop;
            auto window = windows::open_editor_window(app, on_top);
            if (!window) KM_LOG_ERROR(kTarget, "{}", window.error());
            return;
        }
        case Action::Settings:
            return log_inline_failure(windows::open_settings_window(app, std::nullopt));
        case Action::Updates:
            return log_inline_failure(windows::open_settings_window(app, "updates"));
    }
}

}  // namespace kelpmoor_lib::actions
