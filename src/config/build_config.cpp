#include "config/build_config.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <string>

namespace kelpmoor_lib::config {

bool label_matches(std::string_view glob, std::string_view label) {
    // fnmatch(3) without flags: "*" matches any run, "/" and a leading "." included. The
    // patterns are the build's own and use no other special character.
    return ::fnmatch(std::string(glob).c_str(), std::string(label).c_str(), 0) == 0;
}

bool command_allowed(const Capability& capability, std::string_view command,
                     std::string_view label) {
    if (!std::binary_search(capability.commands.begin(), capability.commands.end(), command))
        return false;
    return std::any_of(capability.windows.begin(), capability.windows.end(),
                       [&](std::string_view glob) { return label_matches(glob, label); });
}

}  // namespace kelpmoor_lib::config
