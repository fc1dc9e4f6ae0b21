/*
 * Finds the monitor under a point and makes a window fill it, as a layer surface where layer-shell
 * is offered and as a fullscreen window otherwise.
 */
#include "shell/display_cover.hpp"

#include "shell/display_backend.hpp"
#include "shell/layer_shell.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

int monitor_index(GdkDisplay* display, GdkMonitor* monitor) {
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
        if (gdk_display_get_monitor(display, i) == monitor) return i;
    // A monitor missing from the list falls back to index 0, the same number cover_display uses
    // when the point yields no monitor.
    return 0;
}

}  // namespace

bool popups_cover_displays() { return display_backend() == DisplayBackend::Wayland; }

void cover_display(GtkWindow* window, int x, int y) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // make_layer_window returns false before it changes the window, so the fullscreen path below
    // starts from an untouched toplevel.
    if (make_layer_window(window, LayerLevel::Overlay, LayerKeys::Exclusive)) {
        if (monitor) cover_monitor_with_layer_window(window, monitor);
        return;
    }
    gtk_window_fullscreen_on_monitor(window, gtk_widget_get_screen(GTK_WIDGET(window)),
                                     monitor ? monitor_index(display, monitor) : 0);
}

void move_layer_cover(GtkWindow* window, int x, int y) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y))
        cover_monitor_with_layer_window(window, monitor);
}

}  // namespace kelpmoor_lib::shell::detail
