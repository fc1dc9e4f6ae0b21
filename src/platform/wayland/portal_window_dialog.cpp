/*
 * Takes a picture through the desktop's own screenshot dialog and decodes it, stopping at the
 * first step that fails with that step's error; no picture from the portal is an empty result, not
 * an error.
 */
#include "platform/wayland/portal_window_dialog.hpp"

#include "platform/wayland/portal_screenshot.hpp"

namespace kelpmoor_lib::platform::wayland {

std::expected<std::optional<image::SharedImage>, std::string> PortalWindowDialog::pick() {
    auto bus = session_bus();
    if (!bus) return std::unexpected(bus.error());
    auto bytes = portal_screenshot(bus->get(), {.parent = parent_window_, .interactive = true});
    if (!bytes) return std::unexpected(bytes.error());
    if (!*bytes) return std::nullopt;
    auto picture = decode_portal_picture(**bytes);
    if (!picture) return std::unexpected(picture.error());
    return *picture;
}

}  // namespace kelpmoor_lib::platform::wayland
