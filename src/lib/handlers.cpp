#include "lib/handlers.hpp"

#include "lib/hotkey_service.hpp"
#include "lib/recording_service.hpp"
#include "lib/state.hpp"
#include "logging/log.hpp"
#include "settings/store.hpp"
#include "windows/pin_label.hpp"

namespace kelpmoor_lib {

void handle_run_event(const shell::App& app, const shell::RunEvent& event) {
    if (event.kind == shell::RunEvent::Kind::ExitRequested && !event.code) event.prevent_exit();
    // Tray quit, SIGTERM and SIGINT all end here: a running recording is finished first, so
    // its file is complete.
    if (event.kind == shell::RunEvent::Kind::Exit) finalise_recording_for_quit(app);
}

void handle_window_event(const shell::Window& window, const shell::WindowEvent& event) {
    switch (event.kind) {
        case shell::WindowEvent::Kind::CloseRequested:
            if (event.label == "permission" || event.label == "settings" ||
                event.label == "editor") {
                event.prevent_close();
                if (auto hidden = window.hide(); !hidden)
                    KM_LOG_ERROR("kelpmoor_lib", "{}", hidden.error());
            }
            break;
        case shell::WindowEvent::Kind::PageRestarted:
            // Only the settings page suspends hotkeys; reloaded, it cannot resume them.
            if (event.label == "settings") {
                const auto& app = window.app();
                app.state<HotkeyService>().resume_if_suspended(
                    app.state<settings::Store>().get().hotkeys);
            }
            break;
        case shell::WindowEvent::Kind::Destroyed:
            if (auto id = windows::parse_pin_label(event.label);
                id && shots_state(window.app()).remove_unless_current(*id))
                KM_LOG_INFO("kelpmoor_lib", "{} closed, shot {} released", event.label, *id);
            break;
    }
}

}  // namespace kelpmoor_lib
