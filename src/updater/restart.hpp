#pragma once
// The restart into an installed program, with a way back. The previous program stays beside
// the new one until the new one reports that its setup is done. When the new program cannot be
// started, ends before that report or does not give it within the bound, a small watcher puts
// the previous program back and starts it, and that start learns why.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "updater/update_record.hpp"

namespace kelpmoor_lib::updater {

// How long a new program may take from its start to the end of its setup.
inline constexpr std::chrono::seconds kStartBound{60};

// Replaces this process with the installed program, keeping the process id and the arguments
// (arguments[0] included). No descriptor but the report's pipe goes along. Never returns: when
// the new program cannot be started, this process ends and the watcher brings the previous one
// back. Called last, when the program has finished quitting.
[[noreturn]] void restart_into(const Installed& installed,
                               const std::vector<std::string>& arguments,
                               std::chrono::seconds bound = kStartBound);

// At start, before any thread or child process: takes over the report's pipe when this start
// is an installation's restart, so that nothing started later inherits it.
void take_start_report();

// Once the setup is done: tells the watcher, which then drops the previous program. Does
// nothing when this start is no installation's restart.
void report_started();

// When this start is the previous program brought back after a failed installation: the
// installation's German failure text.
std::optional<std::string> failed_restart_text();

}  // namespace kelpmoor_lib::updater
