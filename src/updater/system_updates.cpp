#include "updater/system_updates.hpp"

#include <unistd.h>

#include <array>

namespace kelpmoor_lib::updater {
namespace {

// The distribution's package manager owns these trees; root could write them, but replacing a
// package's file behind its back breaks the next package update.
bool in_package_tree(const std::filesystem::path& folder) {
    const auto text = folder.lexically_normal().string() + "/";
    if (text.starts_with("/usr/local/")) return false;
    constexpr std::array<std::string_view, 5> kTrees = {"/usr/", "/bin/", "/sbin/", "/lib/",
                                                        "/lib64/"};
    for (auto tree : kTrees)
        if (text.starts_with(tree)) return true;
    return false;
}

}  // namespace

bool replaceable_by_itself(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    if (folder.empty() || in_package_tree(folder)) return false;
    // The new file is written beside the old one and renamed over it: the folder must take
    // both.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool updates_by_system(const FacilityOptions& options) {
    if (options.pubkey.empty()) return true;
    return !options.executable.empty() && !replaceable_by_itself(options.executable);
}

}  // namespace kelpmoor_lib::updater
