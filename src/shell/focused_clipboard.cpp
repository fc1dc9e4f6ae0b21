#include "shell/focused_clipboard.hpp"

#include <gtk/gtk.h>

#include <future>
#include <optional>

#include "shell/focus_window.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {
namespace {

constexpr const char* kNoFocus = "Kein Fenster im Vordergrund, das die Zwischenablage nehmen kann";

bool ours_focused() {
    GList* windows = gtk_window_list_toplevels();
    bool focused = false;
    for (GList* l = windows; l && !focused; l = l->next)
        focused =
            gtk_window_is_active(GTK_WINDOW(l->data)) && gtk_widget_get_mapped(GTK_WIDGET(l->data));
    g_list_free(windows);
    return focused;
}

// One focus window and what waits for it: the taking runs on the main loop once the window has
// the focus, or the limit ends it. The answer goes out only once the window is gone: keys typed
// right after it for the window in front (a paste) would find ours still there.
struct FocusWait {
    explicit FocusWait(std::function<clipboard::Result()> t) : take(std::move(t)) {}

    std::function<clipboard::Result()> take;
    std::promise<clipboard::Result> done;
    GtkWidget* window = nullptr;
    guint timeout = 0;
    // Taken (or failed), and the window is to go before the answer.
    std::optional<clipboard::Result> result;
    bool destroying = false;
    bool answered = false;

    void answer(clipboard::Result r) {
        if (answered) return;
        answered = true;
        done.set_value(std::move(r));
    }

    void finish(clipboard::Result taken) {
        if (result) return;
        result = std::move(taken);
        if (timeout) g_source_remove(timeout);
        timeout = 0;
        // Destroyed from the loop, not inside its own signal.
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto* wait = static_cast<FocusWait*>(data);
                wait->destroying = true;
                if (wait->window) gtk_widget_destroy(wait->window);
                wait->answer(std::move(*wait->result));
                delete wait;
                return G_SOURCE_REMOVE;
            },
            this);
    }
};

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* wait = static_cast<FocusWait*>(data);
    wait->finish(wait->take());
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* wait = static_cast<FocusWait*>(data);
    wait->window = nullptr;
    if (wait->destroying) return;
    // Destroyed by something else: nothing is left to wait for.
    if (wait->result) return wait->answer(std::move(*wait->result));
    if (wait->timeout) g_source_remove(wait->timeout);
    wait->answer(std::unexpected(std::string(kNoFocus)));
    delete wait;
}

void take_with_window(FocusWait* wait) {
    GtkWidget* window = new_focus_window();
    wait->window = window;
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), wait);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), wait);
    wait->timeout = g_timeout_add(
        static_cast<guint>(FocusedClipboard::kFocusLimit.count()),
        [](gpointer data) -> gboolean {
            auto* w = static_cast<FocusWait*>(data);
            w->timeout = 0;
            w->finish(std::unexpected(std::string(kNoFocus)));
            return G_SOURCE_REMOVE;
        },
        wait);
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

clipboard::Result FocusedClipboard::with_focus(std::function<clipboard::Result()> take) {
    auto* wait = new FocusWait(std::move(take));
    auto answer = wait->done.get_future();
    const bool posted = post_to_main([wait] {
        if (ours_focused()) {
            wait->answer(wait->take());
            delete wait;
            return;
        }
        take_with_window(wait);
    });
    if (!posted) {
        delete wait;
        return std::unexpected(std::string(kMainLoopEnded));
    }
    return answer.get();
}

clipboard::Result FocusedClipboard::set_png(std::vector<uint8_t> png, uint32_t width,
                                            uint32_t height) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(png));
    return with_focus(
        [this, bytes, width, height] { return inner_.set_png(std::move(*bytes), width, height); });
}

clipboard::Result FocusedClipboard::offer_png(const clipboard::PendingPng& png, uint32_t width,
                                              uint32_t height) {
    return with_focus([this, png, width, height] { return inner_.offer_png(png, width, height); });
}

clipboard::Result FocusedClipboard::set_text(std::string text) {
    auto owned = std::make_shared<std::string>(std::move(text));
    return with_focus([this, owned] { return inner_.set_text(std::move(*owned)); });
}

}  // namespace kelpmoor_lib::shell
