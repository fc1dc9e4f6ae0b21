#pragma once
// The run-event and window-event handlers. Main thread.

#include "shell/events.hpp"
#include "shell/window.hpp"

namespace kelpmoor_lib {

struct ProgramServices;

// An exit request without a code (the last window went) is prevented: the program stays in
// the tray. Requests with a code (restart, quit) take the quit path (lib/quit.hpp).
void handle_run_event(const ProgramServices& services, const shell::RunEvent& event);

// Closing editor, settings or permission hides them instead; destroying pin-<n> drops shot n
// unless it became the current shot.
void handle_window_event(const ProgramServices& services, const shell::Window& window,
                         const shell::WindowEvent& event);

}  // namespace kelpmoor_lib
