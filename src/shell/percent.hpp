#pragma once
// Strict percent decoding of a command path ("/shot_png%20" → "shot_png ").

#include <optional>
#include <string>
#include <string_view>

namespace kelpmoor_lib::shell {

// Decodes every "%XX" (two hex digits, either case) to its byte; other bytes pass unchanged.
// A "%" not followed by two hex digits makes the whole text invalid (nullopt).
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace kelpmoor_lib::shell
