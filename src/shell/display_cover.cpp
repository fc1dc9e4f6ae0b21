#include "shell/display_cover.hpp"

#include <gtk-layer-shell.h>

#include "shell/display_backend.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

int monitor_index(GdkDisplay* display, GdkMonitor* monitor) {
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
        if (gdk_display_get_monitor(display, i) == monitor) return i;
    return 0;
}

}  // namespace

bool popups_cover_displays() { return display_backend() == DisplayBackend::Wayland; }

void cover_display(GtkWindow* window, int x, int y) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    if (gtk_layer_is_supported()) {
        gtk_layer_init_for_window(window);
        gtk_layer_set_namespace(window, "tovrin");
        gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
        if (monitor) gtk_layer_set_monitor(window, monitor);
        for (auto edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                          GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM})
            gtk_layer_set_anchor(window, edge, TRUE);
        // -1: laid over panels too, never moved aside by their exclusive zones.
        gtk_layer_set_exclusive_zone(window, -1);
        gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
        return;
    }
    gtk_window_fullscreen_on_monitor(window, gtk_widget_get_screen(GTK_WIDGET(window)),
                                     monitor ? monitor_index(display, monitor) : 0);
}

}  // namespace kelpmoor_lib::shell::detail
