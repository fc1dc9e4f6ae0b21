/*
 * Answers which display a point or rectangle belongs to, and converts physical pixels to logical
 * coordinates by dividing by a display's scale. Lookups from the pointer match in physical pixels
 * and divide afterwards; a lookup from a logical point has to divide the displays' rectangles
 * first. Displays without a readable rectangle cannot match.
 */
#include "capture/monitors.hpp"

#include <algorithm>
#include <limits>

#include "capture/scale.hpp"
#include "geometry/scale.hpp"

namespace kelpmoor_lib::capture {

// Only a missing rectangle fails here. The scale is passed on as reported, even when it could not
// be read, and still_scale settles the value.
std::expected<geometry::LogicalRect, CaptureError> monitor_frame(const platform::Display& display) {
    if (!display.rect) return std::unexpected(CaptureError::system(display.rect.error()));
    return geometry::divided(*display.rect, still_scale(display.scale));
}

// Stricter than monitor_frame: a missing scale also drops the display. An unknown primary flag
// counts as not primary.
std::optional<MonitorArea> monitor_rect(const platform::Display& display) {
    if (!display.scale || !display.rect) return std::nullopt;
    return MonitorArea{geometry::divided(*display.rect, rect_scale(*display.scale)),
                       display.primary.value_or(false)};
}

// Always gives a rectangle: the first area containing the point, else the primary one, else
// kFallbackRect, which also covers a failed listing.
geometry::LogicalRect monitor_rect_at(const Desktop& desktop, geometry::LogicalPoint p) {
    std::vector<MonitorArea> areas;
    if (auto displays = desktop.displays.list_displays()) {
        for (const platform::Display& d : *displays)
            if (auto r = monitor_rect(d)) areas.push_back(*r);
    }
    for (const MonitorArea& m : areas)
        if (m.rect.contains(p)) return m.rect;
    for (const MonitorArea& m : areas)
        if (m.primary) return m.rect;
    return kFallbackRect;
}

std::expected<platform::Display, CaptureError> primary_monitor(const Desktop& desktop) {
    auto displays = desktop.displays.list_displays();
    if (!displays) return std::unexpected(CaptureError::system(displays.error()));
    for (const platform::Display& d : *displays)
        if (d.primary.value_or(false)) return d;
    return std::unexpected(CaptureError::no_display());
}

std::optional<platform::Display> display_at(std::span<const platform::Display> displays,
                                            geometry::PhysicalPoint point) {
    for (const platform::Display& d : displays)
        if (d.rect && d.rect->contains(point)) return d;
    return std::nullopt;
}

std::expected<platform::Display, CaptureError> display_under_cursor(const Desktop& desktop) {
    auto point = physical_cursor_position(desktop);
    if (!point) return std::unexpected(CaptureError::system(point.error()));
    // A failed listing is not returned at once; primary_monitor lists again and gets a second
    // chance. If that fails too, for whatever reason, the caller sees NoDisplay.
    if (auto displays = desktop.displays.list_displays()) {
        if (auto d = display_at(*displays, *point)) return *d;
    }
    auto primary = primary_monitor(desktop);
    if (!primary) return std::unexpected(CaptureError::no_display());
    return *primary;
}

std::expected<DisplayUnderCursor, CaptureError> monitor_under_cursor(const Desktop& desktop) {
    auto display = display_under_cursor(desktop);
    if (!display) return std::unexpected(display.error());
    auto frame = monitor_frame(*display);
    if (!frame) return std::unexpected(frame.error());
    return DisplayUnderCursor{display->id, *frame};
}

std::expected<geometry::PhysicalPoint, std::string> physical_cursor_position(
    const Desktop& desktop) {
    return desktop.pointer.pointer_position();
}

// Never fails: an unreadable pointer gives the origin, and a point on no known display is divided
// by 1. With a scale of 2, physical (300, 200) becomes (150, 100).
geometry::LogicalPoint cursor_position(const Desktop& desktop) {
    auto point = physical_cursor_position(desktop);
    if (!point) return {0.0, 0.0};
    double scale = 1.0;
    if (auto displays = desktop.displays.list_displays()) {
        if (auto d = display_at(*displays, *point)) scale = still_scale(d->scale);
    }
    return {point->x / scale, point->y / scale};
}

double scale_near(std::span<const platform::Display> displays, const geometry::PhysicalRect& rect) {
    const platform::Display* best = nullptr;
    int64_t best_area = 0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const platform::Display& d : displays) {
        if (!d.rect) continue;
        const auto& m = *d.rect;
        // Right edge minus left edge of the overlap, in 64 bits so the sums cannot overflow. A
        // display from 0 to 1920 and a rectangle from 1900 to 2000 give 20; one from 2000 to 2100
        // gives -80, a gap of 80.
        const int64_t w = std::min<int64_t>(int64_t{m.x} + m.width, int64_t{rect.x} + rect.width) -
                          std::max<int64_t>(m.x, rect.x);
        const int64_t h =
            std::min<int64_t>(int64_t{m.y} + m.height, int64_t{rect.y} + rect.height) -
            std::max<int64_t>(m.y, rect.y);
        if (w > 0 && h > 0) {
            // The larger overlap wins and a tie keeps the earlier display. The first overlap also
            // replaces a display chosen by distance, as best_area is still 0 then.
            if (w * h > best_area) best = &d, best_area = w * h;
            continue;
        }
        if (best_area > 0) continue;
        // No overlap: the gap between the rectangles on each axis.
        const double dx = static_cast<double>(std::max<int64_t>(-w, 0));
        const double dy = static_cast<double>(std::max<int64_t>(-h, 0));
        // Squared distances order the same as real ones, so no root is needed. Rectangles that
        // merely touch have distance 0.
        if (dx * dx + dy * dy < best_distance) best = &d, best_distance = dx * dx + dy * dy;
    }
    return best ? still_scale(best->scale) : 1.0;
}

}  // namespace kelpmoor_lib::capture
