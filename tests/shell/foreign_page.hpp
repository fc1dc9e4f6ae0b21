#pragma once
// Hooks for the shell's own tests, built into them only: they put a foreign page into one of
// our windows.

#include <string>

#include "shell/app.hpp"

namespace kelpmoor_lib::shell::testing {

// Loads html under base_uri (another origin) into the window's view. Main loop or any thread.
Result load_foreign_page(const App& app, const std::string& label, const std::string& html,
                         const std::string& base_uri);

// The document title of the window's page ("" when none).
std::string page_title(const App& app, const std::string& label);

}  // namespace kelpmoor_lib::shell::testing
