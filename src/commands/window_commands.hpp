#pragma once
// The bodies of the window and action commands.

#include <string_view>

#include "actions/program.hpp"
#include "commands/outcome.hpp"

namespace kelpmoor_lib::commands {

using actions::Program;

// Hides the kinds that keep their page, destroys every other window once answered.
Outcome close_window(const Program& program, std::string_view label);
Outcome edit_current(const Program& program);
Outcome run_action(const Program& program, std::string_view id);
// The running recording's age in whole milliseconds, null while none runs: a recording view
// whose page subscribed after "recording-started" learns the state it missed.
Outcome recording_elapsed(const Program& program);

}  // namespace kelpmoor_lib::commands
