/*
 * Decides what becomes of exit requests and window events. Exits are either prevented or passed to
 * the quit steps; window events turn a close into a hide, bind suspended hotkeys again, or release
 * what belonged to a destroyed window.
 */
#include "lib/handlers.hpp"

#include "actions/selection.hpp"
#include "lib/hotkey_service.hpp"
#include "lib/quit.hpp"
#include "lib/services.hpp"
#include "lib/state.hpp"
#include "logging/log.hpp"
#include "settings/store.hpp"
#include "windows/pin_label.hpp"

namespace kelpmoor_lib {

void handle_run_event(const ProgramServices& services, const shell::RunEvent& event) {
    switch (event.kind) {
        case shell::RunEvent::Kind::ExitRequested:
            if (!event.code) {
                event.prevent_exit();
                return;
            }
            // The first request with a code is prevented and starts the quit steps, further ones
            // are prevented while these run, and the one made after them goes through.
            return handle_exit_request(services, event);
        case shell::RunEvent::Kind::Exit:
            return;
    }
}

void handle_window_event(const ProgramServices& services, const shell::Window& window,
                         const shell::WindowEvent& event) {
    switch (event.kind) {
        case shell::WindowEvent::Kind::CloseRequested:
            if (event.label == "permission" || event.label == "settings" ||
                event.label == "editor") {
                // Comes before hide(), so the window survives even when hiding fails; that failure
                // is only logged.
                event.prevent_close();
                if (auto hidden = window.hide(); !hidden)
                    KM_LOG_ERROR("kelpmoor_lib", "{}", hidden.error());
            }
            break;
        case shell::WindowEvent::Kind::PageRestarted:
            // Only the settings page suspends hotkeys; reloaded, it cannot resume them.
            if (event.label == "settings") {
                services.hotkeys->resume_if_suspended(
                    window.app().state<settings::Store>().get().hotkeys);
            }
            break;
        case shell::WindowEvent::Kind::Destroyed:
            // Closing pin-7 releases shot 7, unless it is the current shot; a label that is no pin
            // label yields no id.
            if (auto id = windows::parse_pin_label(event.label);
                id && shots_state(window.app()).remove_unless_current(*id))
                KM_LOG_INFO("kelpmoor_lib", "{} closed, shot {} released", event.label, *id);
            if (event.label.starts_with("overlay-"))
                actions::overlay_destroyed(*services.program, event.label);
            break;
    }
}

}  // namespace kelpmoor_lib
