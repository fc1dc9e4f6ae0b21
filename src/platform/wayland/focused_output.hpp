#pragma once
// Which display the user is on, where the desktop says so: sway names the output that has the
// focus, which follows the pointer (its default focus_follows_mouse).

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/displays.hpp"

namespace kelpmoor_lib::platform::wayland {

// The connector name of the focused output in a GET_OUTPUTS reply (a JSON array of outputs).
// Fails when the reply is no such array or no output has the focus.
std::expected<std::string, std::string> focused_output_of(std::string_view reply);

// The display of that connector (matched by its stable id); none when no display has it.
std::optional<Display> display_of_output(std::span<const Display> displays,
                                         std::string_view connector);

// Asks sway over its IPC socket, within a short bound. Any thread; blocks.
std::expected<std::string, std::string> sway_focused_output(const std::filesystem::path& socket);

}  // namespace kelpmoor_lib::platform::wayland
