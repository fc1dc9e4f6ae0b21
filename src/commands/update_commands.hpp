#pragma once
// The bodies of available_update, check_for_update and install_update. A copy whose updates
// come with the system's package manager checks and installs nothing: both are refused.

#include <optional>

#include "actions/program.hpp"
#include "commands/outcome.hpp"

namespace kelpmoor_lib::commands {

Outcome available_update(const actions::Program& program);
Outcome check_for_update(const actions::Program& program);
// Downloads, verifies and installs the pending update, with one update-progress per chunk; on
// success asks for the restart and gives no answer (std::nullopt). One install at a time: a
// call while one runs gets that one's outcome, and after a success nothing is installed again.
std::optional<Outcome> install_update(const actions::Program& program);

}  // namespace kelpmoor_lib::commands
