#pragma once
// The bodies of check_for_update and install_update, and the check both the command and the
// background cycle run.

#include "commands/outcome.hpp"
#include "commands/services.hpp"
#include "updater/background.hpp"

namespace kelpmoor_lib::commands {

// Rebuilds the tray menu from the current hotkeys; a failure is one warning.
void refresh_update_menu(Services& services);

// run_update_check with this program's configuration, state and menu.
updater::CheckOutcome check_now(Services& services, updater::Updates& updates);

Outcome check_for_update(Services& services, updater::Updates& updates);

// Downloads, verifies and installs the pending update, with one update-progress per chunk; on
// success asks for the restart and gives no answer (std::nullopt). One install at a time: a
// second call waits for the running one.
std::optional<Outcome> install_update(Services& services, updater::Updates& updates);

}  // namespace kelpmoor_lib::commands
