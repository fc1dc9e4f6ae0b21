#pragma once
// The compositor's outputs as the platform's displays.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/displays.hpp"
#include "platform/wayland/wl_connection.hpp"

namespace kelpmoor_lib::platform::wayland {

// A display id that stays the same for a connector across runs: FNV-1a of its name (the
// registry's number where the compositor names none), never 0.
uint32_t display_id_of(std::string_view connector, uint32_t global);

// One output as a display. Physical rectangle: the logical position × scale, the current
// mode's size (turned by the output's transform); scale: mode width over logical width
// (fractional where the compositor scales so), else wl_output's integer scale. The first
// output counts as the primary one (Wayland names none; GDK does the same).
Display display_of(const OutputInfo& output, bool first);

// Every output; an output that has not told its mode yet is listed with an error rectangle.
std::vector<Display> displays_of(const std::vector<std::unique_ptr<OutputInfo>>& outputs);

}  // namespace kelpmoor_lib::platform::wayland
