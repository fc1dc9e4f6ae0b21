#pragma once
// Per-user folders of the program, derived from the application identifier.

#include <filesystem>
#include <string_view>

namespace kelpmoor_lib {

// $XDG_STATE_HOME/<identifier>/logs, $XDG_STATE_HOME defaulting to ~/.local/state.
std::filesystem::path log_folder(std::string_view identifier);
// $XDG_STATE_HOME/<identifier>: what the program keeps between runs that is no setting.
std::filesystem::path state_folder(std::string_view identifier);

}  // namespace kelpmoor_lib
