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
#include "shell/native_surface.hpp"
#include "shell/state_registry.hpp"
#include "shell/work_area_cover.hpp"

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
    // A window with a backdrop: its native surface paints it and takes its input, its view is
    // never shown. Override-redirect windows get the keyboard only through a grab.
    bool popup = false;
    bool covers = false;  // a popup covering its display (display_cover.hpp)
    std::unique_ptr<NativeSurface> surface;
    // Made with backdrop_later and still without it: the options its surface is made anew from
    // once the backdrop is given, and the last body of each command its page sent the
    // backdrop-less surface meanwhile, handed to the new one. It does not show until then.
    std::optional<platform::WindowOptions> backdrop_options;
    std::map<std::string, std::string, std::less<>> early_commands;
    std::string cursor;  // the surface's cursor as last set
    bool keyboard_grabbed = false;
    guint grab_retry = 0;  // the source retrying the grab
    int grab_attempts = 0;
    // A window at its place on a cover (work_area_cover.hpp): where its content lies.
    std::optional<CoverContent> cover;
};

struct Core {
    StateRegistry registry;
    std::vector<std::pair<std::string, PluginInit>> plugins;
    MenuEventHandler menu_handler;
    SetupStep setup;
    WindowEventHandler window_handler;
    CommandHandler command_handler;
    RunEventHandler run_handler;
    SurfaceFactory surface_factory;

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
                                                       std::unique_ptr<NativeSurface> surface = {});
// A surface's answer to its page's command: these areas repainted, its cursor brought up to date.
void repaint_surface(WindowEntry& entry, const NativeSurface::Repaint& areas);
// Main thread: one change to a window each; errors are the shell's texts.
std::expected<void, std::string> set_window_size(WindowEntry& entry, int width, int height);
void set_window_position(WindowEntry& entry, int x, int y);
int window_scale(WindowEntry& entry);
std::expected<void, std::string> set_window_passthrough(WindowEntry& entry, bool ignore);
void set_window_shape(WindowEntry& entry, const platform::WindowShape& shape);
// The plan's making and changes in order, the first error ending them; true when it made the
// window. The surface goes to a window the plan makes.
std::expected<bool, std::string> apply_plan(Core& core, const platform::WindowPlan& plan,
                                            std::unique_ptr<NativeSurface> surface = {});
// Hides each visible window of the labels; `confirmed` runs on the main loop once the display
// has taken every one of them off the screen (at once when none was on it).
void hide_confirmed(Core& core, const std::vector<std::string>& labels,
                    std::move_only_function<void()> confirmed);
void release_keyboard(WindowEntry& entry);
WebKitWebView* create_web_view(Core& core, WindowEntry& entry);
void destroy_window(Core& core, WindowEntry& entry);
void request_close(Core& core, WindowEntry& entry);
void show_window(WindowEntry& entry, bool focus);
void hide_window(WindowEntry& entry);
void page_loaded(WindowEntry& entry);
// The surface made with the backdrop of a window made with backdrop_later; the window shows now
// if it was asked to meanwhile. A gone window drops it.
void give_surface(Core& core, std::string_view label, std::unique_ptr<NativeSurface> surface);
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
// A surface window's pointer and keys, handed to its surface; and the cursor it asks for.
void forward_surface_input(WindowEntry& entry);
void set_surface_cursor(WindowEntry& entry);
// The widget whose size request sizes a non-resizable window: its view, or the window itself
// for a surface window, whose view is never shown.
GtkWidget* sized_widget(WindowEntry& entry);
void show_save_dialog(WindowEntry& caller, const Request& request, Responder responder);

}  // namespace kelpmoor_lib::shell::detail
