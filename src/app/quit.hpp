#pragma once
// The one way the program ends. The tray's quit item, SIGTERM and SIGINT (and a restart) ask
// the shell to exit with a code; that request is held until the quit steps are done, then
// let through. Main thread.

#include <chrono>

#include "app/services.hpp"
#include "shell/events.hpp"

namespace kelpmoor_lib {

// How long quitting waits for running capture workers and writing tasks before the process
// ends anyway (a burst of 4K saves on two cores takes seconds).
inline constexpr std::chrono::milliseconds kWorkerWait{10000};
// How long quitting waits for an update's download and installation under way.
inline constexpr std::chrono::milliseconds kInstallWait{20000};
// The hand-over to a clipboard manager when the loop ends gets what is left of these 2 s
// since the quit began, but at least this (a manager takes a capture's PNG in milliseconds).
inline constexpr std::chrono::milliseconds kStoreWait{2000};
inline constexpr std::chrono::milliseconds kLeastStoreWait{250};

// The quit's progress; registered as managed state by run().
struct QuitState {
    bool started = false;
    bool steps_done = false;
    std::chrono::steady_clock::time_point started_at;
};

// An exit request with a code: the first starts the quit steps and is held; the one the last
// step sends goes through. Requests without a code are not for here.
void handle_exit_request(const shell::App& app, const RunningProgram& running,
                         const shell::RunEvent& event);

}  // namespace kelpmoor_lib
