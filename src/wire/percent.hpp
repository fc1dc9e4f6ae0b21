#pragma once
// The two percent-decoding rules of the command channel. They differ on purpose: a command
// path names a command, so a broken escape makes it no name at all; the parameters header
// carries text the page encoded, decoded the way browsers decode it.

#include <optional>
#include <string>
#include <string_view>

namespace kelpmoor_lib::wire {

// A command path ("shot_png%20" → "shot_png "): every "%XX" (two hex digits, either case) is
// its byte, other bytes pass unchanged; a "%" not followed by two hex digits makes the whole
// path invalid (nullopt). The bytes are not checked for UTF-8.
std::optional<std::string> decode_command_path(std::string_view path);

// The x-params header: "%XX" is one byte, anything else (a lone "%" and "+" included) stays as
// it is; the bytes are then repaired to valid UTF-8 (repair_utf8).
std::string decode_params_header(std::string_view header);

}  // namespace kelpmoor_lib::wire
