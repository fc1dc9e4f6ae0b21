#include "actions/tray_state.hpp"

#include "actions/session.hpp"
#include "logging/log.hpp"
#include "tray/tray.hpp"

namespace kelpmoor_lib::actions {
namespace {

// Each record locks once for one read; nothing is held while the menu is set.
tray::MenuState menu_state(const Program& program) {
    return {program.session.recording_state(), program.updates.available_version()};
}

}  // namespace

std::expected<void, std::string> create_tray(const Program& program,
                                             const settings::Hotkeys& hotkeys) {
    return tray::create_tray(program.host, program.hotkeys.working(hotkeys), menu_state(program),
                             program.find_tray_hosts);
}

std::expected<void, std::string> refresh_tray(const Program& program,
                                              const settings::Hotkeys& hotkeys) {
    // A hotkey the desktop refused is shown nowhere as if it worked.
    return tray::refresh_tray_menu(program.host, program.hotkeys.working(hotkeys),
                                   menu_state(program));
}

std::expected<void, std::string> refresh_tray(const Program& program) {
    return refresh_tray(program, program.store.get().hotkeys);
}

void refresh_update_menu(const Program& program) {
    if (auto refreshed = refresh_tray(program); !refreshed)
        KM_LOG_WARN("kelpmoor_lib::updater", "Menü nicht aktualisiert: {}", refreshed.error());
}

}  // namespace kelpmoor_lib::actions
