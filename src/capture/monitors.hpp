#pragma once
// Displays and the pointer in logical units. Every call lists the displays afresh; all run on
// the calling thread and block.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "capture/capture_error.hpp"
#include "capture/desktop.hpp"
#include "geometry/logical.hpp"
#include "platform/displays.hpp"

namespace kelpmoor_lib::capture {

// A display's place by the rectangle rule, and whether it is the primary one.
struct MonitorArea {
    geometry::LogicalRect rect;
    bool primary = false;

    bool operator==(const MonitorArea&) const = default;
};

struct DisplayUnderCursor {
    uint32_t display_id = 0;
    geometry::LogicalRect frame;
};

// Answer of monitor_rect_at when no display can be found at all.
inline constexpr geometry::LogicalRect kFallbackRect{0, 0, 1280, 800};

// The display's logical frame (still rule); System error when its geometry cannot be read.
std::expected<geometry::LogicalRect, CaptureError> monitor_frame(const platform::Display& display);
// Rectangle-rule rectangle with the primary flag; none when scale or geometry is unreadable.
std::optional<MonitorArea> monitor_rect(const platform::Display& display);
// The rectangle of the display that holds the logical point (left/top edges inside, right/
// bottom outside), else the primary display's, else kFallbackRect. Never fails.
geometry::LogicalRect monitor_rect_at(const Desktop& desktop, geometry::LogicalPoint point);

// The first display flagged primary; NoDisplay when none, System when the list fails.
std::expected<platform::Display, CaptureError> primary_monitor(const Desktop& desktop);
// The display under the pointer, else the primary one; System when the pointer cannot be
// read, NoDisplay when neither exists (a list error's text is dropped).
std::expected<platform::Display, CaptureError> display_under_cursor(const Desktop& desktop);
// Id and logical frame of display_under_cursor.
std::expected<DisplayUnderCursor, CaptureError> monitor_under_cursor(const Desktop& desktop);

// The pointer in physical pixels, or the system's message.
std::expected<geometry::PhysicalPoint, std::string> physical_cursor_position(
    const Desktop& desktop);
// The pointer in logical units of the display it is on (1.0 on none); (0, 0) when unreadable.
geometry::LogicalPoint cursor_position(const Desktop& desktop);

// Display whose physical rectangle holds the point; none when it lies on no display.
std::optional<platform::Display> display_at(std::span<const platform::Display> displays,
                                            geometry::PhysicalPoint point);
// Still-rule scale of the display nearest to a physical rectangle (largest overlap, else
// shortest distance); 1.0 without displays.
double scale_near(std::span<const platform::Display> displays, const geometry::PhysicalRect& rect);

}  // namespace kelpmoor_lib::capture
