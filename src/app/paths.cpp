#include "app/paths.hpp"

#include <cstdlib>

namespace kelpmoor_lib {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdg_dir(const char* variable, const char* home_relative) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] ? home : "/tmp") / home_relative;
}

}  // namespace

std::filesystem::path state_folder(std::string_view identifier) {
    return xdg_dir("XDG_STATE_HOME", ".local/state") / identifier;
}

std::filesystem::path log_folder(std::string_view identifier) {
    return state_folder(identifier) / "logs";
}

}  // namespace kelpmoor_lib
