#include "shell/activation.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string>

namespace kelpmoor_lib::shell {

void use_activation_token(std::string_view token) {
    GdkDisplay* display = gdk_display_get_default();
    if (token.empty() || display == nullptr) return;
    const std::string text(token);
    // GDK keeps the token until the next present asks the compositor to activate a window.
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display))
        gdk_wayland_display_set_startup_notification_id(display, text.c_str());
#endif
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        gdk_x11_display_set_startup_notification_id(display, text.c_str());
#endif
}

}  // namespace kelpmoor_lib::shell
