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

// How long a capture waits at most for the display to take our hidden windows off the screen.
constexpr std::chrono::milliseconds kHideBound{500};

using platform::WindowPlan;

WindowPlan plan_for(platform::WindowOptions options,
                    WindowPlan::Make make = WindowPlan::Make::IfMissing) {
    WindowPlan plan;
    plan.options = std::move(options);
    plan.make = make;
    return plan;
}

Result applied(WindowHost& host, const WindowPlan& plan) {
    if (auto done = host.apply(plan); !done) return std::unexpected(std::move(done.error()));
    return {};
}

// Made when missing (a second delivery at the same moment takes the window the first made),
// then unminimised, shown and focused.
WindowPlan presented(platform::WindowOptions options) {
    auto plan = plan_for(std::move(options));
    plan.unminimize = plan.show = plan.focus = true;
    return plan;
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
    auto plan = presented(window_options(WindowKind::Editor));
    plan.always_on_top = always_on_top;
    return applied(host, plan);
}

Result open_welcome_window(WindowHost& host) {
    return applied(host, presented(window_options(WindowKind::Welcome)));
}

Result open_settings_window(WindowHost& host, std::optional<std::string_view> tab) {
    // A new window opens on the tab through its address; an open one is told by the event.
    auto o = window_options(WindowKind::Settings);
    if (tab) o.query = fmt::format("{}={}", query_key(WindowKind::Settings), *tab);
    auto made = host.apply(presented(std::move(o)));
    if (!made) return std::unexpected(std::move(made.error()));
    // The tab id travels as a JSON string; ids are plain lower-case words.
    if (!*made && tab) return host.emit("settings-tab", fmt::format("\"{}\"", *tab));
    return {};
}

Result open_overlay_window(WindowHost& host, uint32_t display_id, const LogicalRect& frame,
                           double scale) {
    auto o = window_options(WindowKind::Overlay, display_id);
    // Opaque: the frozen image shows through the transparent page.
    o.transparent = false;
    o.backdrop_later = true;
    o.size = whole(frame.width, frame.height);
    o.position = whole(frame.x, frame.y);
    auto plan = plan_for(std::move(o), WindowPlan::Make::New);
    plan.physical_position = {geometry::scaled_pixels(frame.x, scale),
                              geometry::scaled_pixels(frame.y, scale)};
    plan.physical_size = {std::abs(geometry::scaled_pixels(frame.width, scale)),
                          std::abs(geometry::scaled_pixels(frame.height, scale))};
    return applied(host, plan);
}

Result give_overlay_backdrop(WindowHost& host, uint32_t display_id, image::SharedImage backdrop) {
    return host.give_backdrop(window_label(WindowKind::Overlay, display_id), std::move(backdrop));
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
    const LogicalSize size = thumbnail_size(aspect);
    const auto [x, y] = thumbnail_position(anchor, size);
    auto plan = plan_for(window_options(WindowKind::Thumbnail));
    plan.size = whole(size.width, size.height);
    plan.position = whole(x, y);
    plan.show = true;
    return applied(host, plan);
}

Result open_recording_windows(WindowHost& host, const LogicalRect& region,
                              const LogicalRect& display) {
    const LogicalRect frame_rect = recording_frame(region, display);
    auto frame = window_options(WindowKind::RecordingFrame);
    frame.size = whole(frame_rect.width, frame_rect.height);
    frame.position = whole(frame_rect.x, frame_rect.y);
    auto frame_plan = plan_for(std::move(frame), WindowPlan::Make::New);
    frame_plan.ignore_cursor_events = true;
    frame_plan.shape =
        platform::WindowShape{ring_outer(frame_rect), ring_holes(region, frame_rect)};
    if (auto made = applied(host, frame_plan); !made) return made;

    const LogicalRect bar_rect = recording_bar(region, display);
    auto bar = window_options(WindowKind::RecordingBar);
    bar.size = whole(bar_rect.width, bar_rect.height);
    bar.position = whole(bar_rect.x, bar_rect.y);
    // Shown is not focused: Escape must reach the bar without a click on it first.
    auto bar_plan = plan_for(std::move(bar), WindowPlan::Make::New);
    bar_plan.focus = true;
    if (auto made = applied(host, bar_plan); !made) return made;

    // Neither X11 nor a Wayland client can keep a window out of other clients' screen grabs:
    // one record per window. The frame's shape keeps it off the recorded pixels; the bar lies
    // beside them where it can.
    constexpr const char* kNoExclusion =
        "the display system has no way to exclude a window from screen capture";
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
    if (!host.hide_and_confirm(
            {window_label(WindowKind::Editor), window_label(WindowKind::Thumbnail)}, kHideBound))
        KM_LOG_WARN(kTarget, "Eigene Fenster nach {} ms noch auf dem Bildschirm",
                    kHideBound.count());
}

Result open_pin_window(WindowHost& host, uint32_t shot_id, const LogicalSize& image,
                       LogicalPoint pointer) {
    const LogicalRect rect = pin_rect(image, pointer, host.work_area_at(pointer));
    auto o = window_options(WindowKind::Pin, shot_id);
    o.size = whole(rect.width, rect.height);
    o.position = whole(rect.x, rect.y);
    return host.create_window(o);
}

Result show_pin_window(WindowHost& host, std::string_view label) {
    if (kind_of(label) != WindowKind::Pin) return {};
    return host.show(label);
}

Result close_window(WindowHost& host, std::string_view label) {
    return hides_on_close(label) ? host.hide(label) : host.destroy_later(label);
}

}  // namespace kelpmoor_lib::windows
