// An overlay's input as its page reads it. Coordinates are the window's logical pixels; the
// implicit grab of a press keeps the moves and the release on the pressed window, even beyond
// it.
#include <nlohmann/json.hpp>

#include "overlay/overlay_surface.hpp"

namespace kelpmoor_lib::overlay {

std::string input_payload(const shell::SurfaceInput& input) {
    using Kind = shell::SurfaceInput::Kind;
    if (input.kind == Kind::Key) return nlohmann::json{{"kind", "key"}, {"key", input.key}}.dump();
    const char* kind = input.kind == Kind::Down ? "down" : input.kind == Kind::Up ? "up" : "move";
    nlohmann::json out{{"kind", kind}, {"x", input.x}, {"y", input.y}};
    if (input.kind != Kind::Move) out["button"] = input.button == 0 ? 0 : input.button - 1;
    return out.dump();
}

}  // namespace kelpmoor_lib::overlay
