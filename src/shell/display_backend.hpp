#pragma once
// Which display system GDK runs on: the session's own. A Wayland session (a compositor named by
// WAYLAND_DISPLAY, and XDG_SESSION_TYPE saying wayland or no X display named) gets GDK's Wayland
// backend, anything else X11; a GDK_BACKEND of the user's own wins, so X11 through XWayland
// stays possible.

#include <optional>
#include <string_view>

namespace kelpmoor_lib::shell {

enum class DisplayBackend { X11, Wayland };

struct SessionEnvironment {
    const char* gdk_backend = nullptr;      // GDK_BACKEND
    const char* wayland_display = nullptr;  // WAYLAND_DISPLAY
    const char* session_type = nullptr;     // XDG_SESSION_TYPE
    const char* x_display = nullptr;        // DISPLAY
};

// The backends GDK may open for this session; none when the user chose them (GDK_BACKEND).
std::optional<std::string_view> allowed_backends(const SessionEnvironment& env);

// The process's own environment. Any thread.
SessionEnvironment session_environment();

// The backend GDK opened. Main thread, after GTK is up.
DisplayBackend display_backend();

}  // namespace kelpmoor_lib::shell
