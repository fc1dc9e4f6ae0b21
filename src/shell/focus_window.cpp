/*
 * Prepares a plain GTK toplevel but leaves showing it to the caller, who can connect focus and
 * destroy handlers first.
 */
#include "shell/focus_window.hpp"

namespace kelpmoor_lib::shell {

GtkWidget* new_focus_window() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Tovrin");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1, 1);
    return window;
}

}  // namespace kelpmoor_lib::shell
