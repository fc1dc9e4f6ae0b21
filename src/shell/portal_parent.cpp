#include "shell/portal_parent.hpp"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "shell/focus_window.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {
namespace {

constexpr std::chrono::seconds kHandleWait{1};
// As long as the clipboard's focus window waits for the focus.
constexpr std::chrono::seconds kFocusWait{3};

// One export of a window: GTK allows one at a time, so requests side by side share it, and
// the last one gone ends it (and the window presented for it, if any).
struct Export {
    GdkWindow* window = nullptr;  // a reference of ours, once exported
    GtkWidget* presented = nullptr;
    std::mutex mutex;
    std::condition_variable handed;
    std::optional<std::string> handle;

    void hand(std::string h) {
        std::lock_guard lock(mutex);
        handle = std::move(h);
        handed.notify_all();
    }
    ~Export() {
        post_to_main([window = window, presented = presented] {
            if (window != nullptr) {
                if (!gdk_window_is_destroyed(window)) gdk_wayland_window_unexport_handle(window);
                g_object_unref(window);
            }
            if (presented != nullptr) gtk_widget_destroy(presented);
        });
    }
};

// Main thread only.
std::map<GdkWindow*, std::weak_ptr<Export>>& exports() {
    static auto* live = new std::map<GdkWindow*, std::weak_ptr<Export>>();
    return *live;
}

void on_exported(GdkWindow*, const char* handle, gpointer data) {
    if (auto state = static_cast<std::weak_ptr<Export>*>(data)->lock())
        state->hand(handle != nullptr ? handle : "");
}

void free_weak(gpointer data, GClosure* = nullptr) {
    delete static_cast<std::weak_ptr<Export>*>(data);
}

// Main thread. False where the compositor has no xdg-foreign (GTK keeps nothing then).
bool start_export(GdkWindow* window, const std::shared_ptr<Export>& state) {
    // GTK keeps the callback's copy until the export ends, which the state's end asks for.
    auto* for_callback = new std::weak_ptr<Export>(state);
    if (!gdk_wayland_window_export_handle(window, on_exported, for_callback,
                                          [](gpointer data) { free_weak(data); })) {
        free_weak(for_callback);
        return false;
    }
    state->window = GDK_WINDOW(g_object_ref(window));
    return true;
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

gboolean on_focus_in(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto state = static_cast<std::weak_ptr<Export>*>(data)->lock();
    if (!state || state->window != nullptr) return FALSE;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr || !GDK_IS_WAYLAND_WINDOW(gdk) || !start_export(gdk, state)) state->hand("");
    return FALSE;
}

// A small window of ours that takes the focus for the dialog, as the clipboard's does.
std::shared_ptr<Export> present_window() {
    if (!GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return nullptr;
    auto state = std::make_shared<Export>();
    GtkWidget* window = new_focus_window();
    state->presented = window;
    g_signal_connect_data(window, "focus-in-event", G_CALLBACK(on_focus_in),
                          new std::weak_ptr<Export>(state), free_weak, GConnectFlags{});
    gtk_window_present(GTK_WINDOW(window));
    return state;
}

std::shared_ptr<Export> export_for_dialog(bool present_if_none) {
    GdkWindow* window = focused_window();
    if (window == nullptr) return present_if_none ? present_window() : nullptr;
    auto& live = exports();
    if (auto shared = live[window].lock()) return shared;
    auto state = std::make_shared<Export>();
    if (!start_export(window, state)) return nullptr;
    live[window] = state;
    return state;
}

}  // namespace

PortalParent portal_parent_window(bool present_if_none) {
    auto exported = run_on_main([present_if_none] { return export_for_dialog(present_if_none); });
    if (!exported || !*exported) return {};
    auto& state = **exported;
    const auto limit = state.presented != nullptr ? kFocusWait + kHandleWait : kHandleWait;
    std::unique_lock lock(state.mutex);
    if (!state.handed.wait_for(lock, limit, [&] { return state.handle.has_value(); }) ||
        state.handle->empty())
        return {};
    return {"wayland:" + *state.handle, std::move(*exported)};
}

}  // namespace kelpmoor_lib::shell
