#pragma once
// Internal: the state behind every App handle. Only shell sources include this (GTK inside).
// Everything but the registry and the handlers' slots is touched on the main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/assets.hpp"
#include "config/build_config.hpp"
#include "glib_handles/handles.hpp"
#include "logging/log.hpp"
#include "shell/builder.hpp"
#include "shell/guard.hpp"
#include "shell/overlay_paint.hpp"
#include "shell/state_registry.hpp"

namespace kelpmoor_lib::shell::detail {

inline constexpr const char* kTarget = "kelpmoor_lib::shell";
inline constexpr std::string_view kPageOrigin = "tovrin://localhost/";

struct Core;

struct WindowEntry {
    Core* core = nullptr;
    std::string label;
    GtkWidget* window = nullptr;  // owned by GTK until destroyed
    WebKitWebView* view = nullptr;
    bool transparent = false;
    bool allow_foreign = false;  // test hook only: lets a view show another origin
    // Mapping a view before its first page finished blocked the whole main loop for ~0.5 s
    // (WebKit waits for the web process's first frame), so show and focus wait for it.
    bool loaded = false;
    bool show_pending = false;
    bool focus_pending = false;
    // Overlays: the frozen image painted beneath the page with the page's draw state, and the
    // keyboard, which override-redirect windows only get through a grab.
    bool popup = false;
    bool takes_draw_state = false;  // its page may hand over the overlay draw state
    std::unique_ptr<Backdrop> backdrop;
    OverlayDrawState draw_state;
    bool keyboard_grabbed = false;
    guint grab_retry = 0;  // the source retrying the grab
    int grab_attempts = 0;
};

struct Core {
    StateRegistry registry;
    std::vector<std::pair<std::string, PluginInit>> plugins;
    MenuEventHandler menu_handler;
    SetupStep setup;
    WindowEventHandler window_handler;
    CommandHandler command_handler;
    RunEventHandler run_handler;

    config::BuildConfig config{};
    config::AssetTable assets{};
    bool built = false;

    WebKitWebContext* context = nullptr;
    WebKitSettings* settings = nullptr;
    WebKitWebView* root_view = nullptr;  // hidden, warm: every view is related to it
    std::map<std::string, std::unique_ptr<WindowEntry>, std::less<>> windows;
    std::unordered_map<WebKitWebView*, WindowEntry*> views;

    GMainLoop* loop = nullptr;  // plain main loop, not a GtkApplication
    int exit_code = 0;
    bool quit_pending = false;      // an exit that went through before the loop ran
    std::vector<std::string> argv;  // for a restart
    std::string exe;

    WindowEntry* find(std::string_view label) {
        auto it = windows.find(label);
        return it == windows.end() ? nullptr : it->second.get();
    }
    WindowEntry* find(WebKitWebView* view) {
        auto it = views.find(view);
        return it == views.end() ? nullptr : it->second;
    }
};

Core& core_of(const App& app);

// GObject references as values.
template <class T>
using GObjectPtr = glib::Object<T>;

// Main thread: window and view plumbing (window_host.cpp, web_view.cpp).
std::expected<WindowEntry*, std::string> create_window(Core& core,
                                                       const platform::WindowOptions& options,
                                                       std::unique_ptr<Backdrop> backdrop = {});
// Main thread: one change to a window each; errors are the shell's texts.
std::expected<void, std::string> set_window_size(WindowEntry& entry, int width, int height);
void set_window_position(WindowEntry& entry, int x, int y);
int window_scale(WindowEntry& entry);
std::expected<void, std::string> set_window_passthrough(WindowEntry& entry, bool ignore);
void set_window_shape(WindowEntry& entry, const platform::WindowShape& shape);
// The plan's making and changes in order, the first error ending them; true when it made the
// window. The backdrop goes to a window the plan makes.
std::expected<bool, std::string> apply_plan(Core& core, const platform::WindowPlan& plan,
                                            std::unique_ptr<Backdrop> backdrop = {});
// Hides each visible window of the labels; `confirmed` runs on the main loop once the display
// has taken every one of them off the screen (at once when none was on it).
void hide_confirmed(Core& core, const std::vector<std::string>& labels,
                    std::move_only_function<void()> confirmed);
// Overlays: the page's new draw state, repainting what changed.
void set_overlay_draw_state(WindowEntry& entry, const OverlayDrawState& state);
void release_keyboard(WindowEntry& entry);
WebKitWebView* create_web_view(Core& core, WindowEntry& entry);
void destroy_window(Core& core, WindowEntry& entry);
void request_close(Core& core, WindowEntry& entry);
void show_window(WindowEntry& entry, bool focus);
void hide_window(WindowEntry& entry);
void page_loaded(WindowEntry& entry);
void request_exit(Core& core, std::optional<int> code);
bool view_shows_our_page(WebKitWebView* view);

// Main thread: the schemes (asset_scheme.cpp, ipc_scheme.cpp) and shell commands.
void register_schemes(Core& core);
void handle_shell_command(Core& core, WindowEntry& caller, const Request& request,
                          Responder responder);
void emit_on_main(Core& core, const std::string& event, const std::string& payload);
// The event to one view only (window-scoped shell events such as a file drop).
void emit_to_view(WebKitWebView* view, const std::string& event, const std::string& payload);
void accept_file_drops(WindowEntry& entry, WebKitWebView* view);
void report_focus_changes(WindowEntry& entry);
// An overlay's pointer and keys, sent to its page as "overlay-input"; and its cursor, the hand
// while a window is picked.
void forward_overlay_input(WindowEntry& entry);
void set_overlay_cursor(WindowEntry& entry, bool window_pick);
// The widget whose size request sizes a non-resizable window: its view, or the window itself
// for an overlay, whose view is never shown.
GtkWidget* sized_widget(WindowEntry& entry);
void show_save_dialog(WindowEntry& caller, const Request& request, Responder responder);

}  // namespace kelpmoor_lib::shell::detail
