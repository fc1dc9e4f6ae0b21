#pragma once
// The release manifest (latest.json) and what the check makes of it.

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "updater/http_client.hpp"
#include "updater/rfc3339.hpp"
#include "updater/semver.hpp"
#include "updater/update_record.hpp"

namespace kelpmoor_lib::updater {

struct PlatformEntry {
    WebAddress url;
    std::string signature;
};

struct Manifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<DateTime> pub_date;
    std::optional<std::map<std::string, PlatformEntry>> platforms;
    std::optional<WebAddress> url;
    std::optional<std::string> signature;
};

// A body that is exactly one JSON value, and what it reads as: a manifest, or the reader's
// description of the mismatch without its position.
struct ParsedManifest {
    nlohmann::json raw;
    std::expected<Manifest, std::string> manifest;
};

// Fails (with the reader's text) when the body is not exactly one JSON value: a byte-order
// mark or trailing text included. Its addresses are read by the client's parser.
std::expected<ParsedManifest, std::string> parse_manifest(std::string_view body,
                                                          const HttpClient& urls);

}  // namespace kelpmoor_lib::updater
