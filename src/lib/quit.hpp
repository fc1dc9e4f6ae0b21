#pragma once
// The one way the program ends. The tray's quit item, SIGTERM and SIGINT (and a restart) ask
// the shell to exit with a code; that request is held until the quit steps are done, then
// let through. Main thread.

#include <chrono>

#include "shell/app.hpp"
#include "shell/events.hpp"

namespace kelpmoor_lib {

// How long quitting waits for running capture workers before the process ends anyway.
inline constexpr std::chrono::milliseconds kWorkerWait{2000};

// The quit's progress; registered as managed state by run().
struct QuitState {
    bool started = false;
    bool steps_done = false;
};

// An exit request with a code: the first starts the quit steps and is held; the one the last
// step sends goes through. Requests without a code are not for here.
void handle_exit_request(const shell::App& app, const shell::RunEvent& event);

// After the main loop ended: what must happen outside any loop (the clipboard hand-over).
void finish_after_loop(const shell::App& app);

}  // namespace kelpmoor_lib
