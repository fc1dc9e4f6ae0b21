#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "actions/program.hpp"
#include "clipboard/clipboard.hpp"
#include "updater/facility.hpp"

namespace kelpmoor_lib {

// What a test program built on run() adds to the running program; the shipped program adds
// nothing.
struct RunHooks {
    // Main thread, once, at the end of setup.
    std::function<void(const actions::Program&)> after_setup;
    // Answers the clipboard the program uses instead of the system's; it must live until the
    // process ends. Before setup.
    std::function<clipboard::Clipboard&(clipboard::Clipboard& system)> wrap_clipboard;
    // Replaces what the updater is configured with (endpoint, key, CA, limits) and the
    // background check's delays, before setup.
    std::function<void(updater::FacilityOptions&)> update_facility;
    std::optional<std::chrono::seconds> update_first_delay, update_period;
    // Replaces the recordings' H.264 sink, before setup.
    actions::RecordingSinkMaker recording_sink;
};

// Builds the application and runs its main loop. Returns 1 when the application could not be
// built; otherwise the process ends with the loop's exit code when the loop ends. Main
// thread, once.
int run(int argc, char** argv, RunHooks hooks = {});

}  // namespace kelpmoor_lib
