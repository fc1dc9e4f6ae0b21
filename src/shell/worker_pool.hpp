#pragma once
// A small pool of long-lived worker threads for tasks that must not run on the main loop
// (text recognition, dialogs' follow-up work). Results go back with post_to_main.

#include <functional>

namespace kelpmoor_lib::shell {

// Runs fn on one of the pool's threads, in submission order per free thread. Any thread.
// An exception of fn is logged, never propagated. The threads live until the process ends.
void spawn(std::move_only_function<void()> fn);

}  // namespace kelpmoor_lib::shell
