#pragma once
// Windows that place themselves on Wayland. A toplevel there goes where the compositor puts it
// and cannot ask to stay above the others; a layer surface (wlroots desktops, KWin) sits on a
// layer above the normal windows, at margins from a display's edges. GNOME offers none: its
// windows stay toplevels. Main thread only.

#include <gtk/gtk.h>

namespace kelpmoor_lib::shell {

// True when GDK runs on Wayland and the compositor offers layer surfaces.
bool layer_shell_offered();

enum class LayerLevel {
    Top,      // above normal windows, below a fullscreen one
    Overlay,  // above everything, fullscreen windows too
};
enum class LayerKeys {
    Refused,    // never takes the keyboard
    OnDemand,   // takes it when clicked, like a normal window
    Exclusive,  // holds it while mapped
};

// Turns a window that is not realized yet into a layer surface; false, and nothing changed,
// where the compositor offers none.
bool make_layer_window(GtkWindow* window, LayerLevel level, LayerKeys keys);
bool is_layer_window(GtkWindow* window);
// Puts a layer window's top-left corner at logical desktop coordinates: on the display that
// holds the point (the nearest one when none does), anchored to its top-left corner.
void place_layer_window(GtkWindow* window, int x, int y);
// Moves a layer window with the pointer while the button that is down stays down (the
// compositor's own move is for toplevels only); the pointer's events come through `events`,
// the widget the window's content takes them with, which note_layer_presses watches from
// the window's start: the drag is asked for after the press, when the pointer may have moved.
void note_layer_presses(GtkWindow* window, GtkWidget* events);
void drag_layer_window(GtkWindow* window, GtkWidget* events);
// Makes a layer window cover the whole of one display.
void cover_monitor_with_layer_window(GtkWindow* window, GdkMonitor* monitor);

}  // namespace kelpmoor_lib::shell
