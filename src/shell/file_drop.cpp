// Files dropped on a web view become the page's "file-drop" event, sent to that view alone (a
// broadcast would let a drop on a pinned image open it in the editor). The view's own drop
// handling never sees a uri-list drop, so WebKit neither navigates nor hands the page a File.
#include <nlohmann/json.hpp>

#include "shell/core.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

constexpr const char* kUriList = "text/uri-list";

using GCharPtr = glib::Chars;
using GStrvPtr = glib::Strv;

// Set while a drop we took is waiting for its data; the view's own handler runs otherwise.
constexpr const char* kDropPending = "tovrin-drop-pending";

bool offers_uri_list(GdkDragContext* context) {
    GdkAtom wanted = gdk_atom_intern_static_string(kUriList);
    for (GList* it = gdk_drag_context_list_targets(context); it; it = it->next)
        if (GDK_POINTER_TO_ATOM(it->data) == wanted) return true;
    return false;
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer) {
    gboolean taken = FALSE;
    guard("file drop", [&] {
        if (!offers_uri_list(context)) return;
        g_object_set_data(G_OBJECT(widget), kDropPending, GINT_TO_POINTER(1));
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
        taken = TRUE;
    });
    return taken;  // TRUE ends the emission before the view's own handler
}

std::vector<std::string> dropped_paths(GtkSelectionData* data) {
    std::vector<std::string> paths;
    GStrvPtr uris(gtk_selection_data_get_uris(data));
    if (!uris) return paths;
    for (gchar** uri = uris.get(); *uri; ++uri) {
        GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));  // file:// only
        if (!path) continue;
        if (!g_utf8_validate(path.get(), -1, nullptr)) {
            KM_LOG_WARN(kTarget, "dropped file skipped: its path is not UTF-8");
            continue;
        }
        paths.emplace_back(path.get());
    }
    return paths;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* data, guint, guint time, gpointer user) {
    if (!g_object_get_data(G_OBJECT(widget), kDropPending)) return;
    g_object_set_data(G_OBJECT(widget), kDropPending, nullptr);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    auto* entry = static_cast<WindowEntry*>(user);
    guard("file drop", [&] {
        const auto paths = dropped_paths(data);
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
        if (paths.empty()) return;
        const nlohmann::json payload = {{"type", "drop"}, {"paths", paths}};
        emit_to_view(entry->view, "file-drop", payload.dump());
    });
}

}  // namespace

void accept_file_drops(WindowEntry& entry, WebKitWebView* view) {
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), &entry);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), &entry);
}

}  // namespace kelpmoor_lib::shell::detail
