#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelpmoor_lib::windows {

// The shot id in a pinned image's window label: "pin-" then an unsigned 32-bit decimal with
// an optional leading "+" and nothing else. None for every other label.
std::optional<uint32_t> parse_pin_label(std::string_view label);

}  // namespace kelpmoor_lib::windows
