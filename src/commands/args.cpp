/*
 * Parses a call's body once into a Payload and looks up arguments in it by key. Parse failures are
 * not reported here: they surface as a missing key when value_at asks for one.
 */
#include "commands/args.hpp"

#include <fmt/format.h>

namespace kelpmoor_lib::commands {

Payload Payload::of(const shell::Request& request) {
    Payload payload;
    if (!request.is_json()) {
        payload.bytes = true;
        return payload;
    }
    try {
        payload.value = nlohmann::json::parse(request.body_text(), nullptr, false);
    } catch (const std::exception&) {  // numbers beyond a double throw even so
        payload.value = nlohmann::json::value_t::discarded;
    }
    // Null is no object, so value_at answers "missing required key" for unparsable text, just as
    // for an array or a bare number.
    if (payload.value.is_discarded()) payload.value = nullptr;
    return payload;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view inner) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, inner);
}

std::expected<const nlohmann::json*, std::string> value_at(const Payload& payload,
                                                           std::string_view command,
                                                           std::string_view key) {
    if (payload.bytes)
        return std::unexpected(invalid_args(
            key, command,
            fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                        "payload",
                        command, key)));
    if (payload.value.is_object()) {
        auto it = payload.value.find(key);
        // Points into the payload, which must outlive the result. A key holding null counts as
        // present.
        if (it != payload.value.end()) return &*it;
    }
    return std::unexpected(invalid_args(
        key, command, fmt::format("command {} missing required key {}", command, key)));
}

}  // namespace kelpmoor_lib::commands
