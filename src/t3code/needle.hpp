#pragma once
// Finding the "T3 Code" window among the listed ones.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/pickable_windows.hpp"

namespace kelpmoor_lib::t3code {

inline constexpr std::string_view kDefaultWindow = "T3 Code";

// Lower case by Unicode's mappings, the same whatever the locale (no Turkish dotless i).
std::string lower_case(std::string_view text);

// The setting without surrounding white space, "T3 Code" when nothing is left, lower-cased.
std::string t3_needle(std::string_view setting);

// The first window (the list is topmost first) whose application name, or else whose title,
// lower-cased, contains the needle.
std::optional<std::size_t> find_target(const std::vector<capture::WindowInfo>& windows,
                                       std::string_view needle);

}  // namespace kelpmoor_lib::t3code
