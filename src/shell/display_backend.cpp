/*
 * Picks the GDK backends from session variables before GDK opens a display, and reports afterwards
 * which one it opened.
 */
#include "shell/display_backend.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstdlib>
#include <cstring>

namespace kelpmoor_lib::shell {
namespace {
// A variable set to the empty string counts as unset.
bool set(const char* value) { return value != nullptr && *value != '\0'; }
}  // namespace

std::optional<std::string_view> allowed_backends(const SessionEnvironment& env) {
    if (set(env.gdk_backend)) return std::nullopt;
    if (!set(env.wayland_display)) return "x11";
    const bool says_wayland =
        set(env.session_type) && std::strcmp(env.session_type, "wayland") == 0;
    // With WAYLAND_DISPLAY set, type "x11" and DISPLAY ":0" give x11; the same type without
    // DISPLAY gives wayland, the only display named.
    if (says_wayland || !set(env.x_display)) return "wayland";
    return "x11";
}

SessionEnvironment session_environment() {
    return {std::getenv("GDK_BACKEND"), std::getenv("WAYLAND_DISPLAY"),
            std::getenv("XDG_SESSION_TYPE"), std::getenv("DISPLAY")};
}

DisplayBackend display_backend() {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return DisplayBackend::Wayland;
#endif
    return DisplayBackend::X11;
}

}  // namespace kelpmoor_lib::shell
