#pragma once
// The displays of the desktop as the system lists them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "geometry/physical.hpp"

namespace kelpmoor_lib::platform {

// One display. Single reads may fail on some systems; each field says so on its own.
struct Display {
    uint32_t id = 0;   // stable for the session (on X11 the RandR monitor's name atom)
    std::string name;  // for diagnostics only
    std::expected<geometry::PhysicalRect, std::string> rect = geometry::PhysicalRect{};
    std::optional<bool> primary;  // none: the flag could not be read
    std::optional<double> scale;  // device pixels per logical pixel; none: unreadable
};

class Displays {
  public:
    virtual ~Displays() = default;
    // Every display, in the system's order (empty when there are none). Any thread; blocks.
    // Fails with the system's message when the list cannot be read.
    virtual std::expected<std::vector<Display>, std::string> list_displays() = 0;
};

}  // namespace kelpmoor_lib::platform
