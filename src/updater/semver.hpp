#pragma once
// Semantic versions as the release channel writes them: MAJOR.MINOR.PATCH, then optional
// "-pre.release" and "+build" parts. Ordered by precedence, and then by the build part, which
// counts here: an update that differs only in its build is still offered.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kelpmoor_lib::updater {

struct SemVer {
    uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;    // identifiers, empty when there is no pre-release part
    std::vector<std::string> build;  // identifiers, empty when there is no build part

    bool operator==(const SemVer&) const = default;
};

// Strict parse; the error says what is wrong, in English.
std::expected<SemVer, std::string> parse_semver(std::string_view text);
// The same after dropping any leading lower-case letters v.
std::expected<SemVer, std::string> parse_release_version(std::string_view text);

// Canonical text: "1.2.3-pre.1+build.5".
std::string to_string(const SemVer& version);

// Major, minor, patch; then a version without pre-release above one with; identifiers in turn
// (numeric by value and below alphanumeric, alphanumeric by bytes, a longer list above its
// prefix); then the build part: none below any, identifiers the same way, except that equal
// numeric values rank by the digits written, fewer first (1.0.0+1 < 1.0.0+01).
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace kelpmoor_lib::updater
