/*
 * Carries out window and action requests from the page by passing them to the windows and actions
 * layers, and turns their failures into rejections.
 */
#include "commands/window_commands.hpp"

#include <fmt/format.h>

#include "actions/recording_control.hpp"
#include "actions/runner.hpp"
#include "commands/error_texts.hpp"
#include "windows/kinds.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::commands {

Outcome close_window(const Program& program, std::string_view label) {
    if (auto done = windows::close_window(program.host, label); !done)
        return rejected(window_error_text(std::move(done.error())));
    return null_reply();
}

Outcome edit_current(const Program& program) {
    const auto thumbnail = windows::window_label(windows::WindowKind::Thumbnail);
    // A missing thumbnail is no error, but one that cannot be hidden stops the command before the
    // editor opens.
    if (program.host.has_window(thumbnail)) {
        if (auto hidden = program.host.hide(thumbnail); !hidden)
            return rejected(window_error_text(std::move(hidden.error())));
    }
    const bool on_top = program.store.get().alwaysOnTop;
    if (auto opened = windows::open_editor_window(program.host, on_top); !opened)
        return rejected(window_error_text(std::move(opened.error())));
    return null_reply();
}

Outcome run_action(const Program& program, std::string_view id) {
    const auto action = action::parse_action(id);
    if (!action) return rejected(fmt::format("Unbekannte Aktion {}", id));
    // The null reply says only that the id was known and the action dispatched, not how it ended.
    actions::dispatch_action(program, *action);
    return null_reply();
}

Outcome recording_elapsed(const Program& program) {
    const auto elapsed = actions::recording_elapsed(program);
    if (!elapsed) return null_reply();
    // The cast cuts off fractions, so 1999.7 ms becomes 1999; a bare integer is already valid
    // JSON.
    return json_reply(
        fmt::format("{}", std::chrono::duration_cast<std::chrono::milliseconds>(*elapsed).count()));
}

}  // namespace kelpmoor_lib::commands
