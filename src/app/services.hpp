#pragma once
// The composition root: which implementation serves each interface is chosen in services.cpp
// and nowhere else. It makes the one program record once the settings are loaded and passes it
// down; tests make theirs of fakes (tests/fakes/fake_program.hpp).

#include <chrono>
#include <functional>
#include <optional>

#include "actions/program.hpp"
#include "clipboard/clipboard.hpp"
#include "settings/store.hpp"
#include "shell/app.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib {

// What a test program replaces (RunHooks); the shipped program sets none.
struct UpdateOverrides {
    std::function<void(updater::FacilityOptions&)> facility;
    std::optional<std::chrono::seconds> first_delay, period;
};

// What a test program changes before anything uses the services; the shipped one nothing.
struct ServiceOptions {
    // Answers the clipboard the program uses instead of the system's (e.g. one that times the
    // system's writes); the answer must live until the process ends.
    std::function<clipboard::Clipboard&(clipboard::Clipboard& system)> wrap_clipboard;
    UpdateOverrides update;
    actions::RecordingSinkMaker recording_sink;  // the recordings' sink instead of H.264
};

// The running program: its record, and what only the composition root and the quit path see.
struct RunningProgram {
    actions::Program& program;
    threads::SystemRunner& runner;
    // Connects and prepares the grab buffers on a thread of its own, so the first capture
    // does not pay for it; a failure is logged. Returns at once. After GTK is up.
    std::function<void()> warm_up_desktop;
    UpdateOverrides update;
};

// Makes every service once, over the shell's application and the loaded settings, and the
// program record over them; connects to the X server for the key grabber. Never destroyed:
// workers may still run while the process ends. Main thread, in the setup step.
RunningProgram& make_program(const shell::App& app, settings::Store& store,
                             const ServiceOptions& options = {});

}  // namespace kelpmoor_lib
