#pragma once
// A window of ours that exists only to hold the focus for a moment (GNOME gives the clipboard,
// and a portal's question, only to the focused program): 1×1, undecorated, off the task bar.

#include <gtk/gtk.h>

namespace kelpmoor_lib::shell {

// A new, not yet shown, focus window. Main thread.
GtkWidget* new_focus_window();

}  // namespace kelpmoor_lib::shell
