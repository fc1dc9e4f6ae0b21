#pragma once
// The bodies of the settings and hotkey commands, and the save-folder picker.

#include <functional>

#include "actions/program.hpp"
#include "commands/outcome.hpp"
#include "settings/settings.hpp"

namespace kelpmoor_lib::commands {

using actions::Program;

// The stored settings with the system's start-at-login entry as launchAtLogin.
Outcome get_settings(const Program& program);
// Start at login first, then the save; the editor's always-on-top, and with changed hotkeys
// the tray menu and the registration: the failures of that as a text list.
Outcome set_settings(const Program& program, settings::Settings sent);
Outcome suspend_hotkeys(const Program& program);
Outcome resume_hotkeys(const Program& program);
// Opens the folder picker; `answer` receives the chosen path, or null, when it closes.
void choose_save_folder(const Program& program, std::move_only_function<void(Outcome)> answer);

}  // namespace kelpmoor_lib::commands
