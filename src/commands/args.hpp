#pragma once
// Reading a command's JSON arguments by key, with the rejection texts of argument reading:
// every message is wrapped as "invalid args `{key}` for command `{command}`: {inner}".

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/call.hpp"
#include "wire/value_source.hpp"

namespace kelpmoor_lib::commands {

// The call's payload: raw bytes, or a parsed JSON value (text that does not parse counts as a
// value without keys).
struct Payload {
    bool bytes = false;
    nlohmann::json value;

    static Payload of(const shell::Request& request);
};

std::string invalid_args(std::string_view key, std::string_view command, std::string_view inner);

// The value under key, or the wrapped A (bytes payload) or B (absent) text.
std::expected<const nlohmann::json*, std::string> value_at(const Payload& payload,
                                                           std::string_view command,
                                                           std::string_view key);

// The value under key read with a value-form codec; its message becomes C.
template <class Codec>
std::expected<typename Codec::Value, std::string> json_arg(const Payload& payload,
                                                           std::string_view command,
                                                           std::string_view key) {
    auto value = value_at(payload, command, key);
    if (!value) return std::unexpected(std::move(value.error()));
    auto read = wire::read_value<Codec>(**value);
    if (!read) return std::unexpected(invalid_args(key, command, read.error()));
    return read;
}

}  // namespace kelpmoor_lib::commands
