#include "shell/layer_shell.hpp"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>
#include <climits>
#include <cmath>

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

// A drag of a layer window: where the pointer and the window's corner were when it began.
struct LayerDrag {
    GtkWindow* window;
    GtkWidget* events;
    double start_x;
    double start_y;
    int left;  // the window's margins then
    int top;
    gulong motion = 0;
    gulong release = 0;
};

constexpr auto kButtons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;

// The pointer in the window's frame; false when there is none or no button is down.
bool pointer_in_window(GtkWindow* window, double& x, double& y) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!gdk || !pointer) return false;
    GdkModifierType mask{};
    gdk_window_get_device_position_double(gdk, pointer, &x, &y, &mask);
    return (mask & kButtons) != 0;
}

void end_drag(LayerDrag* drag) {
    g_signal_handler_disconnect(drag->events, drag->motion);
    g_signal_handler_disconnect(drag->events, drag->release);
    g_object_set_data(G_OBJECT(drag->window), "tovrin-layer-drag", nullptr);
}

// While a button is held the compositor reports the pointer in the frame it had at the press,
// however the window moved since: the window moves as far from where it was then.
void follow(const LayerDrag& drag, double x, double y) {
    const int dx = static_cast<int>(std::lround(x - drag.start_x));
    const int dy = static_cast<int>(std::lround(y - drag.start_y));
    gtk_layer_set_margin(drag.window, GTK_LAYER_SHELL_EDGE_LEFT, std::max(0, drag.left + dx));
    gtk_layer_set_margin(drag.window, GTK_LAYER_SHELL_EDGE_TOP, std::max(0, drag.top + dy));
}

// The event's own place and buttons: the pointer's state may already be a release's that
// follows in the queue.
gboolean on_drag_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* drag = static_cast<LayerDrag*>(data);
    if ((event->state & kButtons) == 0) {  // its release went elsewhere
        end_drag(drag);
        return FALSE;
    }
    follow(*drag, event->x, event->y);
    return TRUE;
}

gboolean on_drag_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* drag = static_cast<LayerDrag*>(data);
    // The last moves may have been folded into the release.
    follow(*drag, event->x, event->y);
    end_drag(drag);
    return FALSE;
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

namespace {

// Where the last press in the window was.
struct Press {
    double x = 0;
    double y = 0;
};

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    *static_cast<Press*>(data) = {event->x, event->y};
    return FALSE;
}

}  // namespace

void note_layer_presses(GtkWindow* window, GtkWidget* events) {
    auto* press = new Press;
    g_object_set_data_full(G_OBJECT(window), "tovrin-layer-press", press,
                           [](gpointer p) { delete static_cast<Press*>(p); });
    gtk_widget_add_events(events, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(events, "button-press-event", G_CALLBACK(on_press), press);
}

void drag_layer_window(GtkWindow* window, GtkWidget* events) {
    double x = 0;
    double y = 0;
    // Released before the page asked: there is nothing to follow.
    if (!pointer_in_window(window, x, y)) return;
    double start_x = x;
    double start_y = y;
    if (const auto* press =
            static_cast<Press*>(g_object_get_data(G_OBJECT(window), "tovrin-layer-press"))) {
        start_x = press->x;
        start_y = press->y;
    }
    // A drag already under way is replaced (its handlers go with it).
    if (auto* old =
            static_cast<LayerDrag*>(g_object_get_data(G_OBJECT(window), "tovrin-layer-drag")))
        end_drag(old);
    auto* drag = new LayerDrag{window,
                               events,
                               start_x,
                               start_y,
                               gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_LEFT),
                               gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_TOP)};
    g_object_set_data_full(G_OBJECT(window), "tovrin-layer-drag", drag,
                           [](gpointer p) { delete static_cast<LayerDrag*>(p); });
    gtk_widget_add_events(events, GDK_POINTER_MOTION_MASK | GDK_BUTTON_RELEASE_MASK);
    drag->motion =
        g_signal_connect(events, "motion-notify-event", G_CALLBACK(on_drag_motion), drag);
    drag->release =
        g_signal_connect(events, "button-release-event", G_CALLBACK(on_drag_release), drag);
    // Where the pointer went since the press, the window goes now.
    follow(*drag, x, y);
}

void cover_monitor_with_layer_window(GtkWindow* window, GdkMonitor* monitor) {
    gtk_layer_set_monitor(window, monitor);
    for (GtkLayerShellEdge edge : kEdges) {
        gtk_layer_set_anchor(window, edge, TRUE);
        gtk_layer_set_margin(window, edge, 0);
    }
}

}  // namespace kelpmoor_lib::shell
