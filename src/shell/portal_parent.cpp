#include "shell/portal_parent.hpp"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {
namespace {

constexpr std::chrono::seconds kHandleWait{1};

// One export of a window: GTK allows one at a time, so requests side by side share it, and
// the last one gone ends it.
struct Export {
    GdkWindow* window = nullptr;  // a reference of ours
    std::mutex mutex;
    std::condition_variable handed;
    std::optional<std::string> handle;
    ~Export() {
        post_to_main([window = window] {
            if (!gdk_window_is_destroyed(window)) gdk_wayland_window_unexport_handle(window);
            g_object_unref(window);
        });
    }
};

// Main thread only.
std::map<GdkWindow*, std::weak_ptr<Export>>& exports() {
    static auto* live = new std::map<GdkWindow*, std::weak_ptr<Export>>();
    return *live;
}

void on_exported(GdkWindow*, const char* handle, gpointer data) {
    auto state = static_cast<std::weak_ptr<Export>*>(data)->lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->handle = handle != nullptr ? handle : "";
    state->handed.notify_all();
}

GdkWindow* focused_window() {
    GdkWindow* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr && found == nullptr; l = l->next) {
        GtkWindow* window = GTK_WINDOW(l->data);
        if (!gtk_window_is_active(window) || !gtk_widget_get_mapped(GTK_WIDGET(window))) continue;
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        if (gdk != nullptr && GDK_IS_WAYLAND_WINDOW(gdk)) found = gdk;
    }
    g_list_free(toplevels);
    return found;
}

std::shared_ptr<Export> export_focused() {
    GdkWindow* window = focused_window();
    if (window == nullptr) return nullptr;
    auto& live = exports();
    if (auto shared = live[window].lock()) return shared;
    auto state = std::make_shared<Export>();
    // GTK keeps the callback's copy until the export ends, which the state's end asks for.
    auto* for_callback = new std::weak_ptr<Export>(state);
    if (!gdk_wayland_window_export_handle(window, on_exported, for_callback, [](gpointer data) {
            delete static_cast<std::weak_ptr<Export>*>(data);
        })) {
        // A compositor without xdg-foreign: GTK keeps nothing.
        delete for_callback;
        return nullptr;
    }
    state->window = GDK_WINDOW(g_object_ref(window));
    live[window] = state;
    return state;
}

}  // namespace

PortalParent portal_parent_window() {
    auto exported = run_on_main([] { return export_focused(); });
    if (!exported || !*exported) return {};
    auto& state = **exported;
    std::unique_lock lock(state.mutex);
    if (!state.handed.wait_for(lock, kHandleWait, [&] { return state.handle.has_value(); }) ||
        state.handle->empty())
        return {};
    return {"wayland:" + *state.handle, std::move(*exported)};
}

}  // namespace kelpmoor_lib::shell
