#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/services.hpp"
#include "instance/request.hpp"
#include "shell/app.hpp"

namespace kelpmoor_lib {

// Runs once when the main loop is ready: settings and their store, the program record over
// them, start at login carried over, the first-start welcome, tray, update check, hotkeys,
// then the start-up image. An error ends the program. Main thread.
std::expected<RunningProgram*, std::string> setup_app(
    const shell::App& app, const ServiceOptions& options,
    const std::optional<std::filesystem::path>& startup_file);

// Does what a start asked of the running program: an image opens as the start-up file does,
// an action runs, and nothing opens the settings window. Main thread, after the setup.
void serve_request(const actions::Program& program, const instance::Request& request);

}  // namespace kelpmoor_lib
