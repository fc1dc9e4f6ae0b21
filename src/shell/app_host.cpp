/*
 * Each call from the platform's window port is passed through the App handle to the window, tray,
 * picker or main-loop code of this shell, and the answer is reshaped into the port's results.
 * Window operations name their window by label at every call; this code keeps no Window between
 * calls, so a window that went away shows up as that operation's error. Most of these go through
 * one helper that builds a Window and runs a single operation on it. Deferred destruction and the
 * work-area query bring their own closures to the main loop, and tray changes look the icon up by
 * id first.
 */
#include "shell/app_host.hpp"

#include <fmt/format.h>

#include <cmath>

#include "shell/core.hpp"
#include "shell/file_dialog.hpp"
#include "shell/main_thread.hpp"
#include "shell/tray_host.hpp"

namespace kelpmoor_lib::shell {
namespace {

using platform::HostResult;

// The error text for a label that fails the lookup here: for label "main" it reads "window main
// not found".
std::string missing(std::string_view label) { return fmt::format("window {} not found", label); }

// Runs op on the window of this label. The window's own operation fails for a gone window, in
// the same one trip to the main loop.
template <class Op>
auto on(const App& app, std::string_view label, Op op) -> decltype(op(std::declval<Window&>())) {
    // No lookup happens here: the Window is built from the core and the label alone, whether or
    // not such a window exists. A lookup first would cost a trip of its own and the window could
    // still go before the operation ran. The return type follows op, so the same helper serves
    // plain operations and the bool queries.
    Window window(&detail::core_of(app), std::string(label));
    return op(window);
}

}  // namespace

HostResult AppHost::create_window(const platform::WindowOptions& options) {
    auto window = app_.create_window(options);
    // The port reports only success or the error text. The Window handle is dropped here, and
    // later calls name the window by its label.
    if (!window) return std::unexpected(window.error());
    return {};
}
std::expected<bool, std::string> AppHost::take_or_create_window(
    const platform::WindowOptions& options) {
    return app_.take_or_create_window(options);
}
std::expected<bool, std::string> AppHost::apply(const platform::WindowPlan& plan) {
    return app_.apply(plan);
}

platform::HostResult AppHost::give_backdrop(std::string_view label, image::SharedImage backdrop) {
    return app_.give_backdrop(label, std::move(backdrop));
}
bool AppHost::hide_and_confirm(const std::vector<std::string>& labels,
                               std::chrono::milliseconds bound) {
    return app_.hide_and_confirm(labels, bound);
}
// The answer holds only for the moment of the lookup. Code that acts on it must still handle the
// operation's own error, as the window may be gone by then.
bool AppHost::has_window(std::string_view label) { return app_.get_window(label).has_value(); }
std::vector<std::string> AppHost::window_labels() { return app_.window_labels(); }
HostResult AppHost::show(std::string_view label) {
    return on(app_, label, [](Window& w) { return w.show(); });
}
HostResult AppHost::hide(std::string_view label) {
    return on(app_, label, [](Window& w) { return w.hide(); });
}
HostResult AppHost::focus(std::string_view label) {
    return on(app_, label, [](Window& w) { return w.focus(); });
}
HostResult AppHost::unminimize(std::string_view label) {
    return on(app_, label, [](Window& w) { return w.unminimize(); });
}
HostResult AppHost::set_always_on_top(std::string_view label, bool on_top) {
    // Capturing by reference is enough here and in the setters below, because the helper runs the
    // closure before it returns, while the parameters are still alive.
    return on(app_, label, [&](Window& w) { return w.set_always_on_top(on_top); });
}
HostResult AppHost::set_size(std::string_view label, int width, int height) {
    return on(app_, label, [&](Window& w) { return w.set_size(width, height); });
}
HostResult AppHost::set_position(std::string_view label, int x, int y) {
    return on(app_, label, [&](Window& w) { return w.set_position(x, y); });
}
HostResult AppHost::set_physical_size(std::string_view label, int width, int height) {
    return on(app_, label, [&](Window& w) { return w.set_physical_size(width, height); });
}
HostResult AppHost::set_physical_position(std::string_view label, int x, int y) {
    return on(app_, label, [&](Window& w) { return w.set_physical_position(x, y); });
}
HostResult AppHost::set_ignore_cursor_events(std::string_view label, bool ignore) {
    return on(app_, label, [&](Window& w) { return w.set_ignore_cursor_events(ignore); });
}
HostResult AppHost::set_bounding_shape(std::string_view label, geometry::LogicalRect outer,
                                       std::vector<geometry::LogicalRect> holes) {
    // The closure moves the holes out, so it may run only once; a second run would pass an empty
    // list.
    return on(app_, label,
              [&](Window& w) { return w.set_bounding_shape(outer, std::move(holes)); });
}
std::expected<bool, std::string> AppHost::is_visible(std::string_view label) {
    return on(app_, label, [](Window& w) { return w.is_visible(); });
}
std::expected<bool, std::string> AppHost::is_focused(std::string_view label) {
    return on(app_, label, [](Window& w) { return w.is_focused(); });
}
HostResult AppHost::destroy(std::string_view label) {
    return on(app_, label, [](Window& w) { return w.destroy(); });
}
HostResult AppHost::destroy_later(std::string_view label) {
    // A label without a window is reported to the caller now, since nothing can be returned to it
    // from the posted closure.
    if (!app_.get_window(label)) return std::unexpected(missing(label));
    // The closure may run after this call has returned, so it owns a copy of the handle and a
    // string of its own; the caller's string_view could dangle by then.
    shell::post_to_main([app = app_, label = std::string(label)] {
        // The window is looked up again because it may have been destroyed between the check above
        // and this run. The result is dropped, as no caller is waiting for it.
        if (auto window = app.get_window(label)) (void)window->destroy();
    });
    return {};
}

HostResult AppHost::emit(std::string_view event, std::string payload_json) {
    // The false that emit gives once the main loop has ended becomes an error text here. Success
    // says nothing about a page having subscribed to the event.
    if (!app_.emit(event, std::move(payload_json)))
        return std::unexpected(std::string(kMainLoopEnded));
    return {};
}
std::optional<geometry::LogicalRect> AppHost::work_area_at(geometry::LogicalPoint point) {
    // The closure answers nullopt when GDK has nothing to offer, and run_on_main wraps that answer
    // in a layer of its own.
    auto area = run_on_main([point]() -> std::optional<geometry::LogicalRect> {
        GdkDisplay* display = gdk_display_get_default();
        // With no display or no monitors there is no work area to give, and the monitor lookup
        // needs a display.
        if (!display || gdk_display_get_n_monitors(display) == 0) return std::nullopt;
        // GDK's desktop coordinates are logical, as the point is; it answers the nearest
        // display for a point on none.
        GdkMonitor* monitor = gdk_display_get_monitor_at_point(
            display, static_cast<int>(std::floor(point.x)), static_cast<int>(std::floor(point.y)));
        if (!monitor) return std::nullopt;
        GdkRectangle r{};
        gdk_monitor_get_workarea(monitor, &r);
        // GDK gives whole numbers, widened here to the double fields of the logical rectangle.
        return geometry::LogicalRect{double(r.x), double(r.y), double(r.width), double(r.height)};
    });
    // Both layers are flattened: no answer from the main loop and no monitor look the same to the
    // caller, namely nullopt.
    return area ? *area : std::nullopt;
}
void AppHost::sync_display() { app_.sync_display(); }
bool AppHost::on_main_thread() { return shell::is_main_thread(); }
bool AppHost::post_to_main(std::move_only_function<void()> fn) {
    return shell::post_to_main(std::move(fn));
}
void AppHost::exit(int code) { app_.exit(code); }

HostResult AppHost::create_tray_icon(const platform::TrayIconOptions& options) {
    auto icon = shell::create_tray_icon(app_, options);
    if (!icon) return std::unexpected(icon.error());
    return {};
}
HostResult AppHost::set_tray_menu(std::string_view id, const platform::Menu& menu) {
    auto icon = shell::tray_icon(app_, id);
    // An id with no icon counts as success: there is no menu to change. The title setter below
    // follows the same rule, so a caller can't learn from either that the icon is missing.
    if (!icon) return {};
    return icon->set_menu(menu);
}
HostResult AppHost::set_tray_title(std::string_view id, const std::optional<std::string>& title) {
    auto icon = shell::tray_icon(app_, id);
    if (!icon) return {};
    return icon->set_title(title);
}

std::expected<std::optional<std::filesystem::path>, std::string> AppHost::choose_image_file() {
    return shell::choose_image_file();
}
void AppHost::choose_folder(std::string title, FolderDone done) {
    shell::choose_folder(std::move(title), std::move(done));
}

}  // namespace kelpmoor_lib::shell
