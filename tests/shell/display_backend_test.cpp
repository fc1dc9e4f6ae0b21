// The display system GDK may open, from the session's environment.
#include "shell/display_backend.hpp"

#include <gtest/gtest.h>

namespace kelpmoor_lib::shell {
namespace {

// A set GDK_BACKEND gives nullopt, whatever the rest says. Otherwise an "x11" session type
// outweighs a compositor's name, as in the nested case, and with no type the compositor's name
// alone gives "wayland".
TEST(DisplayBackend, TheSessionPicksTheBackendAndTheUserWins) {
    struct Case {
        const char* what;
        // In order: GDK_BACKEND, WAYLAND_DISPLAY, the session's type and the X display. nullptr is
        // a variable that is not set, which the empty WAYLAND_DISPLAY case keeps apart from "".
        SessionEnvironment env;
        std::optional<std::string_view> backends;
    } cases[] = {
        {"X11 session", {nullptr, nullptr, "x11", ":0"}, "x11"},
        {"Wayland session with XWayland", {nullptr, "wayland-0", "wayland", ":0"}, "wayland"},
        {"Wayland session, no XWayland", {nullptr, "wayland-0", "wayland", nullptr}, "wayland"},
        {"a compositor and no X display, type unknown",
         {nullptr, "/run/w/wayland-1", nullptr, nullptr},
         "wayland"},
        {"a nested compositor inside an X11 session", {nullptr, "wayland-1", "x11", ":0"}, "x11"},
        {"an empty WAYLAND_DISPLAY names none", {nullptr, "", "wayland", ":0"}, "x11"},
        {"the user's GDK_BACKEND", {"x11", "wayland-0", "wayland", ":0"}, std::nullopt},
        {"the user's GDK_BACKEND in an X11 session",
         {"wayland", nullptr, "x11", ":0"},
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(allowed_backends(c.env), c.backends) << c.what;
}

}  // namespace
}  // namespace kelpmoor_lib::shell
