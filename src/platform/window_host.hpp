#pragma once
// The shell that hosts the program's pages, as the program's code sees it: windows by label,
// events to every page, the tray icon with its menu, the file and folder pickers, and the end
// of the main loop. The running program's is shell::AppHost over GTK and WebKit; tests give
// tests/fakes/fake_window_host.hpp. Every call may come from any thread (the shell carries
// each to the main loop); errors are the shell's texts, "window {label} not found" when no
// window has that label.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::platform {

using HostResult = std::expected<void, std::string>;

struct WindowOptions {
    std::string label;  // unique among open windows
    std::string title;
    std::optional<std::pair<int, int>> size;      // logical width, height
    std::optional<std::pair<int, int>> min_size;  // logical
    std::optional<std::pair<int, int>> position;  // logical desktop coordinates
    bool centered = false;
    bool decorated = true;
    bool transparent = false;  // RGBA visual, app-paintable window, transparent page background
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool focused = true;       // takes the focus when shown
    bool accept_focus = true;  // false: never takes the keyboard focus
    bool visible = true;  // shown at creation (mapped once its page has loaded); hidden windows
                          // are realized all the same, so their page has a viewport
    bool popup = false;   // override-redirect, outside the window manager (overlays)
    bool click_through = false;  // an empty input shape: clicks reach the windows below
    bool sticky = false;         // on every workspace
    bool dark_frame = false;     // asks the window manager for the dark variant of its frame
    // Placed by the program and kept above normal windows; on Wayland a layer surface where
    // the compositor offers layer-shell (a toplevel is placed by the compositor).
    bool placed_above = false;
    // ... and above fullscreen windows too (always on top, as the preview and pins are).
    bool above_fullscreen = false;
    // Where Wayland offers no layer surfaces (GNOME): shown at its place all the same, on a
    // transparent window covering its display's work area, for windows over others' content
    // (shell/work_area_cover.hpp).
    bool placed_on_cover = false;
    // Its page may hand over the draw state that is painted over the backdrop (overlays).
    bool takes_draw_state = false;
    std::string query;  // "tab=updates" loads index.html?tab=updates
    // Painted natively beneath the page (device pixels, one per window pixel), together with
    // the draw state the page hands over; for overlays.
    image::SharedImage backdrop;
    // The backdrop comes later through give_backdrop (an overlay made while its display is
    // grabbed): until then the window paints nothing and does not show, even when asked to.
    bool backdrop_later = false;
};

// The window consists only of outer minus the holes (logical window coordinates, rounded to
// whole pixels): elsewhere it neither shows nor takes the pointer.
struct WindowShape {
    geometry::LogicalRect outer;
    std::vector<geometry::LogicalRect> holes;
};

// What a caller wants of one window, done in one step on the main loop: the window of
// options.label is taken as it stands or made from options, then each change that is set
// follows in the order below; the first error ends the plan.
struct WindowPlan {
    enum class Make {
        IfMissing,  // made from options when no window has the label
        New,        // a label in use is an error
        Never,      // a missing window is an error ("window {label} not found")
    };
    WindowOptions options;  // only the label counts for a window that exists
    Make make = Make::IfMissing;
    std::optional<bool> always_on_top;
    std::optional<std::pair<int, int>> size;               // logical
    std::optional<std::pair<int, int>> position;           // logical desktop coordinates
    std::optional<std::pair<int, int>> physical_position;  // device pixels
    std::optional<std::pair<int, int>> physical_size;      // device pixels
    std::optional<bool> ignore_cursor_events;
    std::optional<WindowShape> shape;
    bool unminimize = false;
    bool show = false;
    bool focus = false;  // shows too
};

// A GDK keyval and a GdkModifierType mask; shown beside the label, never grabbed.
struct MenuAccelerator {
    uint32_t keyval = 0;
    uint32_t modifiers = 0;
    bool operator==(const MenuAccelerator&) const = default;
};

struct MenuItem {
    bool separator = false;  // a separator carries nothing else
    std::string id;
    std::string label;  // shown as it is: no mnemonics
    bool enabled = true;
    std::optional<MenuAccelerator> accelerator;
    bool operator==(const MenuItem&) const = default;
};
using Menu = std::vector<MenuItem>;

// Packed 8-bit RGBA, top row first, exactly width * height * 4 bytes.
struct TrayImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

struct TrayIconOptions {
    std::string id;
    TrayImage icon;
    std::string tooltip;
    Menu menu;
};

// The exit code of a restart request: the loop ends and the program starts itself again.
inline constexpr int kRestartCode = 0x7fffffff;

class WindowHost {
  public:
    virtual ~WindowHost() = default;

    // ---- windows by label ----
    // A label in use is an error naming the label.
    virtual HostResult create_window(const WindowOptions& options) = 0;
    // The window of options.label as it stands, or one made from options when there is none,
    // in one step on the main loop: two callers at once get one window. True when it was made.
    virtual std::expected<bool, std::string> take_or_create_window(
        const WindowOptions& options) = 0;
    // The whole plan in one step on the main loop (one wait from a worker). True when it made
    // the window.
    virtual std::expected<bool, std::string> apply(const WindowPlan& plan) = 0;
    // Gives a window made with backdrop_later its backdrop (converted on the calling worker),
    // then shows it if it was asked to show meanwhile. A gone window is no error. Workers.
    virtual HostResult give_backdrop(std::string_view label, image::SharedImage backdrop) = 0;
    // Hides each window of these labels that is visible, then waits until the display has
    // taken them off the screen, at most `bound`; false when it had not confirmed it by then.
    // Worker threads only.
    virtual bool hide_and_confirm(const std::vector<std::string>& labels,
                                  std::chrono::milliseconds bound) = 0;
    virtual bool has_window(std::string_view label) = 0;
    virtual std::vector<std::string> window_labels() = 0;
    // Show and focus take effect once the page's first load finished; is_visible reports a
    // pending show as visible.
    virtual HostResult show(std::string_view label) = 0;
    virtual HostResult hide(std::string_view label) = 0;
    virtual HostResult focus(std::string_view label) = 0;  // shows too
    virtual HostResult unminimize(std::string_view label) = 0;
    virtual HostResult set_always_on_top(std::string_view label, bool on) = 0;
    virtual HostResult set_size(std::string_view label, int width, int height) = 0;  // logical
    virtual HostResult set_position(std::string_view label, int x, int y) = 0;       // logical
    virtual HostResult set_physical_size(std::string_view label, int width, int height) = 0;
    virtual HostResult set_physical_position(std::string_view label, int x, int y) = 0;
    virtual HostResult set_ignore_cursor_events(std::string_view label, bool ignore) = 0;
    // The window consists only of outer minus the holes (logical window coordinates, rounded
    // to whole pixels): elsewhere it neither shows nor takes the pointer.
    virtual HostResult set_bounding_shape(std::string_view label, geometry::LogicalRect outer,
                                          std::vector<geometry::LogicalRect> holes) = 0;
    virtual std::expected<bool, std::string> is_visible(std::string_view label) = 0;
    virtual std::expected<bool, std::string> is_focused(std::string_view label) = 0;
    // At once (the window-event handler still sees it destroyed).
    virtual HostResult destroy(std::string_view label) = 0;
    // When the main loop next runs, never inside the calling command; fails when no window
    // has the label now.
    virtual HostResult destroy_later(std::string_view label) = 0;

    // The work area (the display less its panels and docks, logical desktop coordinates) of
    // the display at the point, else the nearest one; none when there is no display.
    virtual std::optional<geometry::LogicalRect> work_area_at(geometry::LogicalPoint point) = 0;

    // ---- the pages and the main loop ----
    // To every page, hidden ones too; the payload is JSON text. Never waits; fails only once
    // the main loop has ended.
    virtual HostResult emit(std::string_view event, std::string payload_json) = 0;
    // Waits until the X server has handled every request the main loop made so far. Never
    // under a program lock.
    virtual void sync_display() = 0;
    virtual bool on_main_thread() = 0;
    // Queues fn for the main loop; dropped unrun once the loop has ended (false). Never waits.
    virtual bool post_to_main(std::move_only_function<void()> fn) = 0;
    // An exit request with this code (the run-event handler sees it); kRestartCode restarts.
    virtual void exit(int code) = 0;

    // ---- the tray icon ----
    // Builds and registers the icon under its id (an id in use is an error).
    virtual HostResult create_tray_icon(const TrayIconOptions& options) = 0;
    // On the icon registered under id; success when there is none.
    virtual HostResult set_tray_menu(std::string_view id, const Menu& menu) = 0;
    virtual HostResult set_tray_title(std::string_view id,
                                      const std::optional<std::string>& title) = 0;

    // ---- pickers ----
    // "Bild öffnen" for one image: the chosen local file, none when cancelled. Worker threads
    // only: blocks until the dialog closes.
    virtual std::expected<std::optional<std::filesystem::path>, std::string>
    choose_image_file() = 0;
    // A folder picker; returns at once, `done` runs on the main loop when it closes (none:
    // cancelled, or no local folder).
    using FolderDone = std::move_only_function<void(std::optional<std::filesystem::path>)>;
    virtual void choose_folder(std::string title, FolderDone done) = 0;
};

}  // namespace kelpmoor_lib::platform
