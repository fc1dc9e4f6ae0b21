#pragma once
// What a command body answers: the reply (JSON text or raw bytes) or a rejection text.

#include <expected>
#include <string>
#include <string_view>

#include "shell/call.hpp"

namespace kelpmoor_lib::commands {

using Outcome = std::expected<shell::Reply, std::string>;

inline Outcome json_reply(std::string_view text) { return shell::Reply::json(text); }
inline Outcome null_reply() { return shell::Reply::json("null"); }
inline Outcome rejected(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace kelpmoor_lib::commands
