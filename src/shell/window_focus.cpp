// A window's focus changes become the page's "focus-changed" event (true when it gains the
// focus, false when it loses it), sent to that window's own view alone: a broadcast would tell
// the preview that the editor lost its focus.
#include "shell/core.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

void on_active_changed(GObject* window, GParamSpec*, gpointer user) {
    auto* core = static_cast<Core*>(user);
    guard("focus change", [&] {
        // Looked up, not captured: a change during destruction finds no entry any more.
        auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window)));
        if (!view || !core->find(view)) return;
        const bool active = gtk_window_is_active(GTK_WINDOW(window));
        emit_to_view(view, "focus-changed", active ? "true" : "false");
    });
}

}  // namespace

void report_focus_changes(WindowEntry& entry) {
    g_signal_connect(entry.window, "notify::is-active", G_CALLBACK(on_active_changed), entry.core);
}

}  // namespace kelpmoor_lib::shell::detail
