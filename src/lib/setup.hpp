#pragma once

#include "shell/app.hpp"

#include <expected>
#include <string>

namespace kelpmoor_lib {

// Runs once when the main loop is ready. An error ends the program.
std::expected<void, std::string> setup_app(const shell::App& app);

}  // namespace kelpmoor_lib
