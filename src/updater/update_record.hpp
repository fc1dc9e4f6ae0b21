#pragma once
// One newer release as the check found it: everything the download and the installation need,
// held as plain values so that a copy shares nothing with the stored record.

#include <filesystem>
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
    std::string app_name;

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

    std::filesystem::path executable;  // the file the installation replaces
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
