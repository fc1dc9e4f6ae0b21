/*
 * Finds the focused display in two steps that the caller joins: a GET_OUTPUTS request yields a
 * connector name, and that name is then matched against a list of displays. Parsing and matching
 * do no I/O of their own; only the request goes to the socket.
 */
#include "platform/wayland/focused_output.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/wayland/i3_ipc.hpp"
#include "platform/wayland/wl_outputs.hpp"

namespace kelpmoor_lib::platform::wayland {

// The question is asked at each full-display capture: a compositor that hangs must not hold it.
constexpr std::chrono::milliseconds kBound{250};

std::expected<std::string, std::string> focused_output_of(std::string_view reply) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an array
    // and so ends in the error below.
    const auto outputs = nlohmann::json::parse(reply, nullptr, false);
    if (!outputs.is_array())
        return std::unexpected(std::string("die Liste der Ausgaben ist kein JSON-Array"));
    for (const auto& output : outputs) {
        if (!output.is_object())
            return std::unexpected(std::string("eine Ausgabe ist kein Objekt"));
        const auto focused = output.find("focused");
        // A missing or non-boolean flag counts as not focused, so the search goes on; only a
        // focused output without a usable name is an error.
        if (focused == output.end() || !focused->is_boolean() || !focused->get<bool>()) continue;
        const auto name = output.find("name");
        if (name == output.end() || !name->is_string() ||
            name->get_ref<const std::string&>().empty())
            return std::unexpected(std::string("die fokussierte Ausgabe hat keinen Namen"));
        return name->get<std::string>();
    }
    return std::unexpected(std::string("keine Ausgabe hat den Fokus"));
}

std::optional<Display> display_of_output(std::span<const Display> displays,
                                         std::string_view connector) {
    if (connector.empty()) return std::nullopt;
    // Displays are compared by id because their name field is meant for diagnostics only.
    const uint32_t id = display_id_of(connector, 0);
    for (const Display& d : displays)
        if (d.id == id) return d;
    return std::nullopt;
}

std::expected<std::string, std::string> sway_focused_output(const std::filesystem::path& socket) {
    auto reply = i3_ipc_request(socket, kI3GetOutputs, kBound);
    // Transport errors are passed on unchanged, so they read differently from the parsing errors.
    if (!reply) return std::unexpected(reply.error());
    return focused_output_of(*reply);
}

}  // namespace kelpmoor_lib::platform::wayland
