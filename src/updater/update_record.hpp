#pragma once
// One newer release as the check found it: everything the download and the installation need,
// held as plain values so that a copy shares nothing with the stored record but the hook.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "updater/rfc3339.hpp"

namespace kelpmoor_lib::updater {

// An absolute address with the parts the client uses.
struct WebAddress {
    std::string text;
    std::string scheme;
    std::string host;

    bool operator==(const WebAddress&) const = default;
};

// What the facility was configured with when it checked.
struct FacilitySettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
    bool require_signed_version = true;
    std::string install_mode;  // kept as configured; no installer runs here
    std::string app_name;
    std::vector<std::string> launch_args;
    // Runs the program's clean-up before it is replaced; shared, never duplicated.
    std::shared_ptr<const std::function<void()>> pre_exit_hook;
    bool relaunch = true;

    bool operator==(const FacilitySettings&) const = default;
};

struct UpdateRecord {
    std::string version;          // canonical semantic-version text
    std::string current_version;  // the running program's, the same form
    std::string target;           // "linux"
    WebAddress download_url;
    std::string signature;  // Base64 of the minisign signature file
    std::optional<std::string> notes;
    std::optional<DateTime> pub_date;
    nlohmann::json raw;  // the manifest as received

    std::map<std::string, std::string> headers;  // configured extra headers: none
    std::optional<WebAddress> proxy;             // none
    std::optional<std::chrono::nanoseconds> timeout;
    std::filesystem::path extract_folder;  // the folder of the running executable
    std::filesystem::path executable;      // the file the installation replaces
    FacilitySettings settings;

    bool operator==(const UpdateRecord&) const = default;
};

// What an installation leaves for the restart: the executable, now the new program, and the
// previous program kept beside it until the new one has started.
struct Installed {
    std::filesystem::path executable;
    std::filesystem::path previous;
};

}  // namespace kelpmoor_lib::updater
