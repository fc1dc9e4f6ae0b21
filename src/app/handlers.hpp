#pragma once
// The run-event and window-event handlers. Main thread.

#include "app/services.hpp"
#include "shell/events.hpp"
#include "shell/window.hpp"

namespace kelpmoor_lib {

// An exit request without a code (the last window went) is prevented: the program stays in
// the tray. Requests with a code (restart, quit) take the quit path (app/quit.hpp); before the
// program exists they go through at once.
void handle_run_event(const shell::App& app, const RunningProgram* running,
                      const shell::RunEvent& event);

// Closing the kinds that keep their page hides them instead; destroying pin-<n> drops shot n
// unless it became the current shot; a gone overlay no longer counts as shown.
void handle_window_event(const actions::Program& program, const shell::Window& window,
                         const shell::WindowEvent& event);

}  // namespace kelpmoor_lib
