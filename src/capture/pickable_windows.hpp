#pragma once
// Windows of other applications that can be picked, and their stills. Sizes and positions
// leave here in logical units of the display nearest to each window.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/capture_error.hpp"
#include "capture/desktop.hpp"
#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"
#include "platform/displays.hpp"
#include "platform/window_stack.hpp"

namespace kelpmoor_lib::capture {

// Windows below this many physical pixels in width or height are never offered.
inline constexpr uint32_t kMinWindowSide = 40;

struct WindowInfo {
    std::string app;              // empty when unknown
    std::string title;            // empty when unknown
    geometry::LogicalRect frame;  // logical
    uint32_t pid = 0;
    uint32_t id = 0;

    bool operator==(const WindowInfo&) const = default;
};

struct WindowStill {
    image::SharedImage image;  // physical pixels
    double scale = 1.0;        // still rule, display nearest to the window
};

// The pickable record of one window; none when its frame is unreadable or under 40 × 40.
std::optional<WindowInfo> window_info(const platform::TopLevel& window,
                                      std::span<const platform::Display> displays);
// Windows not minimised, not ours, with a readable z and a record of positive logical size,
// topmost first (equal z keeps the system's order). System error when the list fails.
std::expected<std::vector<WindowInfo>, CaptureError> list_windows(const Desktop& desktop);
// The focused window unless it is ours or unusable, else the topmost of list_windows;
// NoWindow when there is none.
std::expected<WindowInfo, CaptureError> active_window(const Desktop& desktop);
// The window with that id in its own pixels; NoWindow when no window has it.
std::expected<WindowStill, CaptureError> capture_window(
    const Desktop& desktop, uint32_t window_id,
    platform::WindowRead read = platform::WindowRead::Screen);

}  // namespace kelpmoor_lib::capture
