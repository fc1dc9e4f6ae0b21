// An overlay's input goes to its page as the "overlay-input" event, sent to that page alone:
// the overlay's web view is never shown (mapping a 4K view held the main loop while the web
// process made its first frame), so the window takes the pointer and the keyboard itself.
// Coordinates are the window's logical pixels; buttons are numbered as the page numbers them
// (0 primary, 1 middle, 2 secondary). The implicit grab of a press keeps the moves and the
// release on the pressed window, even beyond it.
#include <nlohmann/json.hpp>

#include "shell/core.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

void send(WindowEntry& entry, const nlohmann::json& input) {
    emit_to_view(entry.view, "overlay-input", input.dump());
}

nlohmann::json pointer(const char* kind, double x, double y) {
    return {{"kind", kind}, {"x", x}, {"y", y}};
}

gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    // The second and third press of a double or triple click come twice: once is enough.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
    guard("overlay input", [&] {
        auto input = pointer(event->type == GDK_BUTTON_PRESS ? "down" : "up", event->x, event->y);
        input["button"] = event->button == 0 ? 0 : event->button - 1;
        send(*entry, input);
    });
    return TRUE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("overlay input", [&] { send(*entry, pointer("move", event->x, event->y)); });
    return TRUE;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("overlay input", [&] {
        const char* name = gdk_keyval_name(event->keyval);
        send(*entry, {{"kind", "key"}, {"key", name ? name : ""}});
    });
    return TRUE;
}

}  // namespace

void forward_overlay_input(WindowEntry& entry) {
    gtk_widget_add_events(entry.window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                            GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(entry.window, "button-press-event", G_CALLBACK(on_button), &entry);
    g_signal_connect(entry.window, "button-release-event", G_CALLBACK(on_button), &entry);
    g_signal_connect(entry.window, "motion-notify-event", G_CALLBACK(on_motion), &entry);
    g_signal_connect(entry.window, "key-press-event", G_CALLBACK(on_key), &entry);
}

void set_overlay_cursor(WindowEntry& entry, bool window_pick) {
    GdkWindow* gdk = gtk_widget_get_window(entry.window);
    if (!gdk) return;
    GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gdk_window_get_display(gdk),
                                                          window_pick ? "pointer" : "crosshair"));
    gdk_window_set_cursor(gdk, cursor.get());
}

}  // namespace kelpmoor_lib::shell::detail
