#include "config/build_config.hpp"

#include <algorithm>

namespace kelpmoor_lib::config {

bool label_matches(std::string_view glob, std::string_view label) {
    // Iterative wildcard match: on a mismatch, let the last "*" swallow one more character.
    std::size_t g = 0, l = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (l < label.size()) {
        if (g < glob.size() && glob[g] == '*') {
            star = g++;
            resume = l;
        } else if (g < glob.size() && glob[g] == label[l]) {
            ++g;
            ++l;
        } else if (star != std::string_view::npos) {
            g = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    while (g < glob.size() && glob[g] == '*') ++g;
    return g == glob.size();
}

bool command_allowed(const Capability& capability, std::string_view command,
                     std::string_view label) {
    if (!std::binary_search(capability.commands.begin(), capability.commands.end(), command))
        return false;
    return std::any_of(capability.windows.begin(), capability.windows.end(),
                       [&](std::string_view glob) { return label_matches(glob, label); });
}

}  // namespace kelpmoor_lib::config
