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
// The save first, then start at login, the editor's always-on-top, and with changed hotkeys
// the tray menu and the registration: the failures of that as a text list.
Outcome set_settings(const Program& program, settings::Settings sent);
// The refused hotkeys, the tray host, the update road and the default save folder (a
// ProgramStatus). Main thread; asks the session bus once.
Outcome program_status(const Program& program);
Outcome suspend_hotkeys(const Program& program);
Outcome resume_hotkeys(const Program& program);
// Opens the folder picker; `answer` receives the chosen path, or null, when it closes. A folder
// this user cannot write into is refused with a German text naming it.
void choose_save_folder(const Program& program, std::move_only_function<void(Outcome)> answer);

}  // namespace kelpmoor_lib::commands
