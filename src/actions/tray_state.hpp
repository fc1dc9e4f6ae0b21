#pragma once
// The tray menu for what the program holds now: the hotkeys, the recording slot's state and
// the pending update.

#include <expected>
#include <string>

#include "actions/program.hpp"
#include "settings/settings.hpp"

namespace kelpmoor_lib::actions {

// Builds the tray icon "main" with its menu. Main thread, once.
std::expected<void, std::string> create_tray(const Program& program,
                                             const settings::Hotkeys& hotkeys);
// Rebuilds the menu for these hotkeys (the stored ones by default). Any thread.
std::expected<void, std::string> refresh_tray(const Program& program,
                                              const settings::Hotkeys& hotkeys);
std::expected<void, std::string> refresh_tray(const Program& program);
// After an update check, so the menu names a found version; a failure is one warning.
void refresh_update_menu(const Program& program);

}  // namespace kelpmoor_lib::actions
