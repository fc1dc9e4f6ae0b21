#include "windows/windows.hpp"

#include <fmt/format.h>

#include <thread>
#include <utility>
#include <vector>

#include "geometry/scale.hpp"
#include "logging/log.hpp"
#include "windows/geometry.hpp"
#include "windows/kinds.hpp"

namespace kelpmoor_lib::windows {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::windows";

// Runs the steps in order and stops at the first error.
template <class... Steps>
Result in_order(Steps&&... steps) {
    Result result;
    ((result = result ? steps() : result), ...);
    return result;
}

// One step on the main loop: a second delivery at the same moment takes the window the first
// made instead of failing on its label.
Result take_or_create(WindowHost& host, const platform::WindowOptions& options) {
    if (auto made = host.take_or_create_window(options); !made)
        return std::unexpected(std::move(made.error()));
    return {};
}

Result present(WindowHost& host, std::string_view label) {
    return in_order([&] { return host.unminimize(label); }, [&] { return host.show(label); },
                    [&] { return host.focus(label); });
}

std::pair<int, int> whole(double x, double y) {
    return {geometry::round_to_int(x), geometry::round_to_int(y)};
}

LogicalRect whole_rect(int x, int y, int width, int height) {
    return {double(x), double(y), double(width), double(height)};
}

// The recording frame shows only its outer ring of kRingWidth, and never over the recorded
// rectangle: a side clipped at the display's edge drops out.
constexpr int kRingWidth = 2;

LogicalRect ring_outer(const LogicalRect& frame) {
    auto [w, h] = whole(frame.width, frame.height);
    return whole_rect(0, 0, w, h);
}

std::vector<LogicalRect> ring_holes(const LogicalRect& region, const LogicalRect& frame) {
    auto [w, h] = whole(frame.width, frame.height);
    auto [fx, fy] = whole(frame.x, frame.y);
    auto [rx, ry] = whole(region.x, region.y);
    auto [rw, rh] = whole(region.width, region.height);
    return {whole_rect(kRingWidth, kRingWidth, w - 2 * kRingWidth, h - 2 * kRingWidth),
            whole_rect(rx - fx, ry - fy, rw, rh)};
}

bool is_overlay(std::string_view label) { return kind_of(label) == WindowKind::Overlay; }

void destroy_overlays(WindowHost& host) {
    for (const auto& label : host.window_labels()) {
        if (!is_overlay(label)) continue;
        if (auto done = host.destroy(label); !done)
            KM_LOG_WARN(kTarget, "Overlay {} ließ sich nicht schließen: {}", label, done.error());
    }
}

}  // namespace

Result open_editor_window(WindowHost& host, bool always_on_top) {
    const std::string label = window_label(WindowKind::Editor);
    if (auto made = take_or_create(host, window_options(WindowKind::Editor)); !made) return made;
    return in_order([&] { return host.set_always_on_top(label, always_on_top); },
                    [&] { return present(host, label); });
}

Result open_welcome_window(WindowHost& host) {
    const std::string label = window_label(WindowKind::Welcome);
    if (auto made = take_or_create(host, window_options(WindowKind::Welcome)); !made) return made;
    return present(host, label);
}

Result open_settings_window(WindowHost& host, std::optional<std::string_view> tab) {
    const std::string label = window_label(WindowKind::Settings);
    // A new window opens on the tab through its address; an open one is told by the event.
    auto o = window_options(WindowKind::Settings);
    if (tab) o.query = fmt::format("{}={}", query_key(WindowKind::Settings), *tab);
    auto made = host.take_or_create_window(o);
    if (!made) return std::unexpected(std::move(made.error()));
    // The tab id travels as a JSON string; ids are plain lower-case words.
    if (!*made && tab)
        if (auto told = host.emit("settings-tab", fmt::format("\"{}\"", *tab)); !told) return told;
    return present(host, label);
}

Result open_overlay_window(WindowHost& host, uint32_t display_id, const LogicalRect& frame,
                           double scale, image::SharedImage backdrop) {
    auto o = window_options(WindowKind::Overlay, display_id);
    if (backdrop) {
        // Opaque: the frozen image shows through the transparent page.
        o.transparent = false;
        o.backdrop = std::move(backdrop);
    }
    o.size = whole(frame.width, frame.height);
    o.position = whole(frame.x, frame.y);
    if (auto created = host.create_window(o); !created) return created;
    return in_order(
        [&] {
            return host.set_physical_position(o.label, geometry::scaled_pixels(frame.x, scale),
                                              geometry::scaled_pixels(frame.y, scale));
        },
        [&] {
            return host.set_physical_size(o.label,
                                          std::abs(geometry::scaled_pixels(frame.width, scale)),
                                          std::abs(geometry::scaled_pixels(frame.height, scale)));
        });
}

void close_overlays(WindowHost& host) {
    if (host.on_main_thread()) return destroy_overlays(host);
    host.post_to_main([&host] { destroy_overlays(host); });
}

bool await_overlays_gone(WindowHost& host, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto any_left = [&] {
        for (const auto& label : host.window_labels())
            if (is_overlay(label)) return true;
        return false;
    };
    while (any_left()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    host.sync_display();
    return true;
}

Result open_thumbnail_window(WindowHost& host, const LogicalRect& anchor, double aspect) {
    const std::string label = window_label(WindowKind::Thumbnail);
    if (auto made = take_or_create(host, window_options(WindowKind::Thumbnail)); !made) return made;
    const LogicalSize size = thumbnail_size(aspect);
    const auto [x, y] = thumbnail_position(anchor, size);
    return in_order(
        [&] {
            auto [w, h] = whole(size.width, size.height);
            return host.set_size(label, w, h);
        },
        [&] {
            auto [px, py] = whole(x, y);
            return host.set_position(label, px, py);
        },
        [&] { return host.show(label); });
}

Result open_recording_windows(WindowHost& host, const LogicalRect& region,
                              const LogicalRect& display) {
    const LogicalRect frame_rect = recording_frame(region, display);
    auto frame = window_options(WindowKind::RecordingFrame);
    frame.size = whole(frame_rect.width, frame_rect.height);
    frame.position = whole(frame_rect.x, frame_rect.y);
    if (auto created = host.create_window(frame); !created) return created;
    if (auto through = host.set_ignore_cursor_events(frame.label, true); !through) return through;
    if (auto shaped = host.set_bounding_shape(frame.label, ring_outer(frame_rect),
                                              ring_holes(region, frame_rect));
        !shaped)
        return shaped;

    const LogicalRect bar_rect = recording_bar(region, display);
    auto bar = window_options(WindowKind::RecordingBar);
    bar.size = whole(bar_rect.width, bar_rect.height);
    bar.position = whole(bar_rect.x, bar_rect.y);
    if (auto created = host.create_window(bar); !created) return created;
    // Shown is not focused: Escape must reach the bar without a click on it first.
    if (auto focused = host.focus(bar.label); !focused) return focused;

    // X11 cannot keep a window out of other clients' screen grabs: one record per window. The
    // frame's shape keeps it off the recorded pixels; the bar lies beside them where it can.
    constexpr const char* kNoExclusion = "X11 has no way to exclude a window from screen capture";
    KM_LOG_WARN(kTarget, "Fenster nicht von der Aufnahme ausgenommen: {}", kNoExclusion);
    KM_LOG_WARN(kTarget, "Fenster nicht von der Aufnahme ausgenommen: {}", kNoExclusion);
    return {};
}

void close_recording_windows(WindowHost& host) {
    for (WindowKind kind : {WindowKind::RecordingFrame, WindowKind::RecordingBar}) {
        const std::string label = window_label(kind);
        if (!host.has_window(label)) continue;
        if (auto done = host.destroy(label); !done)
            KM_LOG_WARN(kTarget, "{} ließ sich nicht schließen: {}", label, done.error());
    }
}

void hide_own_windows(WindowHost& host) {
    bool hid_any = false;
    for (WindowKind kind : {WindowKind::Editor, WindowKind::Thumbnail}) {
        const std::string label = window_label(kind);
        if (!host.has_window(label)) continue;
        auto visible = host.is_visible(label);
        if (!visible || !*visible) continue;
        if (host.hide(label)) hid_any = true;
    }
    // Give the compositor and the X server time to take the hidden windows off the screen.
    if (hid_any) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

Result open_pin_window(WindowHost& host, uint32_t shot_id, const LogicalRect& rect) {
    auto o = window_options(WindowKind::Pin, shot_id);
    o.size = whole(rect.width, rect.height);
    o.position = whole(rect.x, rect.y);
    return host.create_window(o);
}

Result close_window(WindowHost& host, std::string_view label) {
    return hides_on_close(label) ? host.hide(label) : host.destroy_later(label);
}

}  // namespace kelpmoor_lib::windows
