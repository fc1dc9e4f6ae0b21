#include "windows/windows.hpp"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "geometry/scale.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::windows {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::windows";
constexpr std::string_view kOverlayPrefix = "overlay-";

// Runs the steps in order and stops at the first error.
template <class... Steps>
Result in_order(Steps&&... steps) {
    Result result;
    ((result = result ? steps() : result), ...);
    return result;
}

std::expected<shell::Window, std::string> take_or_create(const shell::App& app,
                                                         const shell::WindowOptions& options) {
    if (auto existing = app.get_window(options.label)) return *existing;
    return app.create_window(options);
}

shell::WindowOptions editor_options() {
    shell::WindowOptions o;
    o.label = "editor";
    o.title = "Tovrin";
    o.size = {1100, 720};
    o.min_size = {560, 360};
    o.centered = true;
    o.visible = false;
    o.dark_frame = true;
    return o;
}

// A window of one size in the middle of the screen, dark-framed, shown once it is made.
shell::WindowOptions fixed_centred(std::string label, std::string title, std::pair<int, int> size) {
    shell::WindowOptions o;
    o.label = std::move(label);
    o.title = std::move(title);
    o.size = size;
    o.centered = true;
    o.resizable = false;
    o.minimizable = false;
    o.visible = false;
    o.dark_frame = true;
    return o;
}

shell::WindowOptions floating(std::string label, std::string title) {
    shell::WindowOptions o;
    o.label = std::move(label);
    o.title = std::move(title);
    o.skip_taskbar = true;
    o.resizable = false;
    o.transparent = true;
    o.decorated = false;
    o.always_on_top = true;
    o.sticky = true;
    return o;
}

std::pair<int, int> whole(double x, double y) {
    return {geometry::round_to_int(x), geometry::round_to_int(y)};
}

// The recording frame shows only its outer ring of kRingWidth, and never over the recorded
// rectangle: a side clipped at the display's edge drops out.
constexpr int kRingWidth = 2;

LogicalRect ring_outer(const LogicalRect& frame) {
    auto [w, h] = whole(frame.width, frame.height);
    return {0, 0, double(w), double(h)};
}

std::vector<LogicalRect> ring_holes(const LogicalRect& region, const LogicalRect& frame) {
    auto [w, h] = whole(frame.width, frame.height);
    auto [fx, fy] = whole(frame.x, frame.y);
    auto [rx, ry] = whole(region.x, region.y);
    auto [rw, rh] = whole(region.width, region.height);
    const auto rect = [](int x, int y, int width, int height) {
        return LogicalRect{double(x), double(y), double(width), double(height)};
    };
    return {rect(kRingWidth, kRingWidth, w - 2 * kRingWidth, h - 2 * kRingWidth),
            rect(rx - fx, ry - fy, rw, rh)};
}

}  // namespace

std::expected<shell::Window, std::string> open_editor_window(const shell::App& app,
                                                             bool always_on_top) {
    auto window = take_or_create(app, editor_options());
    if (!window) return window;
    auto shown = in_order([&] { return window->set_always_on_top(always_on_top); },
                          [&] { return window->unminimize(); }, [&] { return window->show(); },
                          [&] { return window->focus(); });
    if (!shown) return std::unexpected(shown.error());
    return window;
}

Result open_welcome_window(const shell::App& app) {
    auto o = fixed_centred("welcome", "Willkommen bei Tovrin", {520, 500});
    o.maximizable = false;
    auto window = take_or_create(app, o);
    if (!window) return std::unexpected(window.error());
    return in_order([&] { return window->unminimize(); }, [&] { return window->show(); },
                    [&] { return window->focus(); });
}

Result open_settings_window(const shell::App& app, std::optional<std::string_view> tab) {
    auto window = app.get_window("settings");
    if (window && tab) {
        // The tab id travels as a JSON string; ids are plain lower-case words.
        app.emit_to("settings", "settings-tab", fmt::format("\"{}\"", *tab));
    }
    if (!window) {
        auto o = fixed_centred("settings", "Einstellungen", {820, 580});
        if (tab) o.query = fmt::format("tab={}", *tab);
        auto created = app.create_window(o);
        if (!created) return std::unexpected(created.error());
        window = *created;
    }
    return in_order([&] { return window->unminimize(); }, [&] { return window->show(); },
                    [&] { return window->focus(); });
}

Result open_overlay_window(const shell::App& app, uint32_t display_id, const LogicalRect& frame,
                           double scale, image::SharedImage backdrop) {
    auto o = floating(fmt::format("overlay-{}", display_id), "Auswahl");
    if (backdrop) {
        // Opaque: the frozen image shows through the transparent page.
        o.transparent = false;
        o.backdrop = std::move(backdrop);
    }
    o.size = whole(frame.width, frame.height);
    o.position = whole(frame.x, frame.y);
    o.visible = false;
    o.popup = true;  // override-redirect: no window manager frame, stacking or placement
    auto window = app.create_window(o);
    if (!window) return std::unexpected(window.error());
    return in_order(
        [&] {
            return window->set_physical_position(geometry::scaled_pixels(frame.x, scale),
                                                 geometry::scaled_pixels(frame.y, scale));
        },
        [&] {
            return window->set_physical_size(
                std::abs(geometry::scaled_pixels(frame.width, scale)),
                std::abs(geometry::scaled_pixels(frame.height, scale)));
        });
}

void close_overlays(const shell::App& app) {
    for (const auto& label : app.window_labels()) {
        if (!label.starts_with(kOverlayPrefix)) continue;
        auto window = app.get_window(label);
        if (!window) continue;
        if (auto done = window->destroy(); !done)
            KM_LOG_WARN(kTarget, "Overlay {} ließ sich nicht schließen: {}", label, done.error());
    }
}

bool await_overlays_gone(const shell::App& app, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto any_left = [&] {
        for (const auto& label : app.window_labels())
            if (label.starts_with(kOverlayPrefix)) return true;
        return false;
    };
    while (any_left()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    app.sync_display();
    return true;
}

bool overlay_visible(const shell::App& app) {
    for (const auto& label : app.window_labels()) {
        if (!label.starts_with(kOverlayPrefix)) continue;
        auto window = app.get_window(label);
        if (!window) continue;
        auto visible = window->is_visible();
        if (visible && *visible) return true;
    }
    return false;
}

Result open_thumbnail_window(const shell::App& app, const LogicalRect& anchor, double aspect) {
    auto o = floating("thumbnail", "Vorschau");
    o.visible = false;
    o.focused = false;
    auto window = take_or_create(app, o);
    if (!window) return std::unexpected(window.error());
    const LogicalSize size = thumbnail_size(aspect);
    const auto [x, y] = thumbnail_position(anchor, size);
    return in_order(
        [&] {
            auto [w, h] = whole(size.width, size.height);
            return window->set_size(w, h);
        },
        [&] {
            const auto [px, py] = whole(x, y);
            return window->set_position(px, py);
        },
        [&] { return window->show(); });
}

Result open_recording_windows(const shell::App& app, const LogicalRect& region,
                              const LogicalRect& display) {
    const LogicalRect frame_rect = recording_frame(region, display);
    auto frame_options = floating("recording-frame", "Aufnahmebereich");
    frame_options.size = whole(frame_rect.width, frame_rect.height);
    frame_options.position = whole(frame_rect.x, frame_rect.y);
    frame_options.focused = false;
    frame_options.accept_focus = false;
    auto frame = app.create_window(frame_options);
    if (!frame) return std::unexpected(frame.error());
    if (auto through = frame->set_ignore_cursor_events(true); !through) return through;
    if (auto shaped =
            frame->set_bounding_shape(ring_outer(frame_rect), ring_holes(region, frame_rect));
        !shaped)
        return shaped;

    const LogicalRect bar_rect = recording_bar(region, display);
    auto bar_options = floating("recording-bar", "Bildschirmaufnahme");
    bar_options.size = whole(bar_rect.width, bar_rect.height);
    bar_options.position = whole(bar_rect.x, bar_rect.y);
    auto bar = app.create_window(bar_options);
    if (!bar) return std::unexpected(bar.error());

    // X11 cannot keep a window out of other clients' screen grabs: one record per window. The
    // frame's shape keeps it off the recorded pixels; the bar lies beside them where it can.
    constexpr const char* kNoExclusion = "X11 has no way to exclude a window from screen capture";
    KM_LOG_WARN(kTarget, "Fenster nicht von der Aufnahme ausgenommen: {}", kNoExclusion);
    KM_LOG_WARN(kTarget, "Fenster nicht von der Aufnahme ausgenommen: {}", kNoExclusion);
    return {};
}

void close_recording_windows(const shell::App& app) {
    for (const char* label : {"recording-frame", "recording-bar"}) {
        auto window = app.get_window(label);
        if (!window) continue;
        if (auto done = window->destroy(); !done)
            KM_LOG_WARN(kTarget, "{} ließ sich nicht schließen: {}", label, done.error());
    }
}

void hide_own_windows(const shell::App& app) {
    bool hid_any = false;
    for (const char* label : {"editor", "thumbnail"}) {
        auto window = app.get_window(label);
        if (!window) continue;
        auto visible = window->is_visible();
        if (!visible || !*visible) continue;
        if (window->hide()) hid_any = true;
    }
    // Give the compositor and the X server time to take the hidden windows off the screen.
    if (hid_any) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

Result open_pin_window(const shell::App& app, uint32_t shot_id, const LogicalRect& rect) {
    auto o = floating(fmt::format("pin-{}", shot_id), "Pin");
    o.resizable = true;
    o.size = whole(rect.width, rect.height);
    o.position = whole(rect.x, rect.y);
    auto window = app.create_window(o);
    if (!window) return std::unexpected(window.error());
    return {};
}

}  // namespace kelpmoor_lib::windows
