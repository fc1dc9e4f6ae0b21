#pragma once
// The bodies of the window, settings and system commands whose pieces exist.

#include <functional>
#include <string_view>

#include "commands/outcome.hpp"
#include "commands/services.hpp"
#include "settings/settings.hpp"

namespace kelpmoor_lib::commands {

Outcome close_window(Services& services, std::string_view label);
Outcome edit_current(Services& services, settings::Store& store);
Outcome get_settings(Services& services, settings::Store& store);
Outcome set_settings(Services& services, settings::Settings sent, settings::Store& store);
Outcome run_action(Services& services, std::string_view id);
Outcome suspend_hotkeys(Services& services);
Outcome resume_hotkeys(Services& services, settings::Store& store);
Outcome available_update(updater::Updates& updates);
// Opens the folder picker; `answer` receives the chosen path, or null, when it closes.
void choose_save_folder(Services& services, std::move_only_function<void(Outcome)> answer);

}  // namespace kelpmoor_lib::commands
