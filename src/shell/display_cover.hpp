#pragma once
// A popup window on Wayland, where no client places or stacks its own windows: it covers the one
// display its position lies on, above every other window, with the keyboard its own. Where the
// compositor offers layer-shell that is an overlay layer surface with exclusive keyboard;
// elsewhere (GNOME) a window made fullscreen on that display.

#include <gtk/gtk.h>

namespace kelpmoor_lib::shell::detail {

// True where popups are made this way (Wayland); X11 places override-redirect windows itself.
// Main thread, after GTK is up.
bool popups_cover_displays();
// Makes a toplevel cover the display that (x, y), logical desktop coordinates, lies on. Main
// thread, before the window is realized.
void cover_display(GtkWindow* window, int x, int y);
// Makes a layer surface made by cover_display cover the display that (x, y) lies on.
void move_layer_cover(GtkWindow* window, int x, int y);

}  // namespace kelpmoor_lib::shell::detail
