#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "actions/program.hpp"

namespace kelpmoor_lib {

// Runs once when the main loop is ready: settings and their store, start at login carried
// over, the first-start welcome, tray, update check, hotkeys, then the start-up image and the
// pending files. An error ends the program. Main thread.
struct ProgramServices;

std::expected<void, std::string> setup_app(
    const ProgramServices& services, const std::optional<std::filesystem::path>& startup_file);

// Opens one image file as a shot in the editor; a failure is only logged.
void open_startup_file(const actions::Program& program, const std::filesystem::path& path);

}  // namespace kelpmoor_lib
