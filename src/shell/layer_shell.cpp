#include "shell/layer_shell.hpp"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>
#include <climits>

namespace kelpmoor_lib::shell {
namespace {

constexpr GtkLayerShellEdge kEdges[] = {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                        GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM};

// The squared distance from the point to the rectangle, 0 inside.
long distance2(const GdkRectangle& r, int x, int y) {
    const long dx = x < r.x ? r.x - x : (x >= r.x + r.width ? x - (r.x + r.width - 1) : 0);
    const long dy = y < r.y ? r.y - y : (y >= r.y + r.height ? y - (r.y + r.height - 1) : 0);
    return dx * dx + dy * dy;
}

GdkMonitor* monitor_near(GdkDisplay* display, int x, int y, GdkRectangle& geometry) {
    GdkMonitor* best = nullptr;
    long best_distance = LONG_MAX;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(monitor, &g);
        if (const long d = distance2(g, x, y); d < best_distance) {
            best = monitor;
            best_distance = d;
            geometry = g;
        }
    }
    return best;
}

}  // namespace

bool layer_shell_offered() { return gtk_layer_is_supported() != FALSE; }

bool make_layer_window(GtkWindow* window, LayerLevel level, LayerKeys keys) {
    if (!layer_shell_offered()) return false;
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, "tovrin");
    gtk_layer_set_layer(window, level == LayerLevel::Overlay ? GTK_LAYER_SHELL_LAYER_OVERLAY
                                                             : GTK_LAYER_SHELL_LAYER_TOP);
    gtk_layer_set_keyboard_mode(
        window, keys == LayerKeys::Exclusive  ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE
                : keys == LayerKeys::OnDemand ? GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND
                                              : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    // Other layer surfaces (panels) keep their room; ours take none from the windows.
    gtk_layer_set_exclusive_zone(window, -1);
    return true;
}

bool is_layer_window(GtkWindow* window) { return gtk_layer_is_layer_window(window) != FALSE; }

void place_layer_window(GtkWindow* window, int x, int y) {
    GdkRectangle g{};
    GdkMonitor* monitor = monitor_near(gtk_widget_get_display(GTK_WIDGET(window)), x, y, g);
    if (!monitor) return;
    gtk_layer_set_monitor(window, monitor);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_RIGHT, FALSE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_BOTTOM, FALSE);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, std::max(0, x - g.x));
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, std::max(0, y - g.y));
}

void cover_monitor_with_layer_window(GtkWindow* window, GdkMonitor* monitor) {
    gtk_layer_set_monitor(window, monitor);
    for (GtkLayerShellEdge edge : kEdges) {
        gtk_layer_set_anchor(window, edge, TRUE);
        gtk_layer_set_margin(window, edge, 0);
    }
}

}  // namespace kelpmoor_lib::shell
