#pragma once
// One request over the IPC socket of i3-style compositors (sway): "i3-ipc", the payload's
// length and the message type (both 32-bit, host order), then the payload; the reply is framed
// the same way.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace kelpmoor_lib::platform::wayland {

inline constexpr uint32_t kI3GetOutputs = 3;

// Sends a request of that type with an empty payload and returns the reply's payload. The path
// must be a socket owned by this user and its peer must run as this user; the whole exchange
// ends within `bound`. Any thread; blocks. Fails with a text naming what went wrong.
std::expected<std::string, std::string> i3_ipc_request(const std::filesystem::path& socket,
                                                       uint32_t type,
                                                       std::chrono::milliseconds bound);

}  // namespace kelpmoor_lib::platform::wayland
