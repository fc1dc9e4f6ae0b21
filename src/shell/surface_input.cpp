// A surface window's pointer and keys go to its native surface, and what the surface makes of
// them to that window's page alone: its web view is never shown, so the window takes them
// itself. Coordinates are the window's logical pixels. The implicit grab of a press keeps the
// moves and the release on the pressed window, even beyond it.
#include "shell/core.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

void hand_over(WindowEntry& entry, const SurfaceInput& input) {
    if (!entry.surface) return;
    if (auto event = entry.surface->input(input))
        emit_to_view(entry.view, event->name, event->payload);
}

gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    // The second and third press of a double or triple click come twice: once is enough.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
    guard("surface input", [&] {
        hand_over(*entry, {event->type == GDK_BUTTON_PRESS ? SurfaceInput::Kind::Down
                                                           : SurfaceInput::Kind::Up,
                           event->x,
                           event->y,
                           event->button,
                           {}});
    });
    return TRUE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("surface input", [&] {
        hand_over(*entry, {SurfaceInput::Kind::Move, event->x, event->y, 0, {}});
    });
    return TRUE;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("surface input", [&] {
        const char* name = gdk_keyval_name(event->keyval);
        hand_over(*entry, {SurfaceInput::Kind::Key, 0, 0, 0, name ? name : ""});
    });
    return TRUE;
}

}  // namespace

void forward_surface_input(WindowEntry& entry) {
    gtk_widget_add_events(entry.window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                            GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(entry.window, "button-press-event", G_CALLBACK(on_button), &entry);
    g_signal_connect(entry.window, "button-release-event", G_CALLBACK(on_button), &entry);
    g_signal_connect(entry.window, "motion-notify-event", G_CALLBACK(on_motion), &entry);
    g_signal_connect(entry.window, "key-press-event", G_CALLBACK(on_key), &entry);
}

void set_surface_cursor(WindowEntry& entry) {
    GdkWindow* gdk = gtk_widget_get_window(entry.window);
    if (!gdk || !entry.surface) return;
    entry.cursor = entry.surface->cursor();
    GObjectPtr<GdkCursor> cursor(
        gdk_cursor_new_from_name(gdk_window_get_display(gdk), entry.cursor.c_str()));
    gdk_window_set_cursor(gdk, cursor.get());
}

}  // namespace kelpmoor_lib::shell::detail
