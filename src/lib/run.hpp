#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "lib/recording_service.hpp"
#include "shell/app.hpp"
#include "updater/background.hpp"

namespace kelpmoor_lib {

// What a test program built on run() adds to the running program; the shipped program adds
// nothing.
struct RunHooks {
    // Main thread, once, at the end of setup.
    std::function<void(const shell::App&)> after_setup;
    // Replaces what the updater is configured with (endpoint, key, CA, limits) and the
    // background check's delays, before setup.
    std::function<void(updater::FacilityOptions&)> update_facility;
    std::optional<std::chrono::seconds> update_first_delay, update_period;
    // Replaces the recordings' H.264 sink, before setup.
    RecordingSinkMaker recording_sink;
};

// Builds the application and runs its main loop. Returns 1 when the application could not be
// built; otherwise the process ends with the loop's exit code when the loop ends. Main
// thread, once.
int run(int argc, char** argv, RunHooks hooks = {});

}  // namespace kelpmoor_lib
