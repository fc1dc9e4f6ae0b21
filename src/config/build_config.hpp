#pragma once
// Constants fixed when the program is built: identity, the page's content security policy,
// the updater's settings and the one window capability. Generated from config/ by the build.

#include <span>
#include <string_view>

#include "config/assets.hpp"

namespace kelpmoor_lib::config {

struct UpdaterConfig {
    std::span<const std::string_view> endpoints;
    std::string_view pubkey;  // Base64 of a minisign public-key file
    bool require_signed_version;
    std::string_view install_mode;
};

// Which windows may call which shell ("plugin:…") commands.
struct Capability {
    std::span<const std::string_view> windows;   // label globs, "*" = any run of characters
    std::span<const std::string_view> commands;  // wire names, sorted ascending
};

struct BuildConfig {
    std::string_view product_name;  // "Tovrin"
    std::string_view version;       // "0.4.0"
    std::string_view identifier;    // "org.tovrin.kelp-moor"
    std::string_view csp;           // the 119-character policy, without script-src
    UpdaterConfig updater;
    Capability capability;
};

const BuildConfig& build_config();

// True when label matches the glob, as fnmatch(3) matches ("*" for any run of characters).
bool label_matches(std::string_view glob, std::string_view label);

// The capability's decision for a shell command called from a window label.
bool command_allowed(const Capability& capability, std::string_view command,
                     std::string_view label);

}  // namespace kelpmoor_lib::config
