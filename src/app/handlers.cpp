/*
 * Routes the shell's run events and window events to the code that acts on them. An exit passes
 * through handle_run_event in two stages: ExitRequested may still be held back, while Exit is
 * where an installed update is either restarted into or undone. Window events are sorted by the
 * window's label, from which its kind and, for pins, its shot number are read.
 */
#include "app/handlers.hpp"

#include "actions/selection.hpp"
#include "app/command_line.hpp"
#include "app/quit.hpp"
#include "logging/log.hpp"
#include "updater/facility.hpp"
#include "updater/restart.hpp"
#include "windows/kinds.hpp"

namespace kelpmoor_lib {

void handle_run_event(const shell::App& app, const RunningProgram* running,
                      const shell::RunEvent& event) {
    switch (event.kind) {
        case shell::RunEvent::Kind::ExitRequested:
            // Tests whether a code is present, not its value: a quit with code 0 still goes on to
            // the quit path.
            if (!event.code) {
                event.prevent_exit();
                return;
            }
            // Passed twice in a normal quit: the first request is held while the quit steps run,
            // then let_exit asks again with the same code and that request is let through.
            if (running) handle_exit_request(app, *running, event);
            return;
        case shell::RunEvent::Kind::Exit: {
            if (!running) return;
            auto installed = running->program.updates.installed();
            // Without an installed update there is nothing to restart into or put back here,
            // whatever the code.
            if (!installed) return;
            // After an installation the restart keeps a way back to the previous program.
            if (event.code == platform::kRestartCode)
                updater::restart_into(*installed, restart_arguments(app.arguments()));
            // A quit came before the restart: the program ends as the one that ran, and the
            // update is offered again at the next start.
            if (auto back = updater::put_back(*installed); !back)
                KM_LOG_ERROR("kelpmoor_lib::updater", "Vorherige Version nicht zurückgelegt: {}",
                             back.error().text);
            else
                KM_LOG_INFO("kelpmoor_lib::updater",
                            "Beenden während des Updates: vorherige Version zurückgelegt");
            return;
        }
    }
}

void handle_window_event(const actions::Program& program, const shell::Window& window,
                         const shell::WindowEvent& event) {
    using windows::WindowKind;
    switch (event.kind) {
        case shell::WindowEvent::Kind::CloseRequested:
            if (windows::hides_on_close(event.label)) {
                event.prevent_close();
                // The close is already prevented at this point, so a failed hide is only logged
                // and the window is not closed.
                if (auto hidden = window.hide(); !hidden)
                    KM_LOG_ERROR("kelpmoor_lib", "{}", hidden.error());
            }
            break;
        // The hotkeys are read from the store at this moment, so the resume is given the settings
        // as they stand now.
        case shell::WindowEvent::Kind::PageRestarted:
            // Only the settings page suspends hotkeys; reloaded, it cannot resume them.
            if (windows::kind_of(event.label) == WindowKind::Settings)
                program.hotkeys.resume_if_suspended(program.store.get().hotkeys);
            break;
        case shell::WindowEvent::Kind::Mapped:
            if (windows::kind_of(event.label) == WindowKind::Overlay)
                actions::overlay_mapped(program, event.label);
            break;
        case shell::WindowEvent::Kind::Destroyed:
            // Shots are touched only when the label yields a pin number, and the release is logged
            // only when the removal reports that it took place.
            if (auto id = windows::label_number(event.label, WindowKind::Pin);
                id && program.shots.remove_unless_current(*id))
                KM_LOG_INFO("kelpmoor_lib", "{} closed, shot {} released", event.label, *id);
            if (windows::kind_of(event.label) == WindowKind::Overlay)
                actions::overlay_destroyed(program, event.label);
            break;
    }
}

}  // namespace kelpmoor_lib
