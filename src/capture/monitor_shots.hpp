#pragma once
// Stills of whole displays, in physical pixels, never with the pointer. The include-pointer
// flag callers pass has no effect.

#include <cstdint>
#include <expected>
#include <vector>

#include "capture/capture_error.hpp"
#include "capture/desktop.hpp"
#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"
#include "platform/displays.hpp"

namespace kelpmoor_lib::capture {

struct MonitorShot {
    image::SharedImage image;     // the whole display, physical pixels
    geometry::LogicalRect frame;  // logical (monitor_frame)
    double scale = 1.0;           // still rule
    uint32_t display_id = 0;
};

// One display: frame first (its error is returned before any grab), then the grab
// (System error with the grab's message).
std::expected<MonitorShot, CaptureError> capture_monitor(const Desktop& desktop,
                                                         const platform::Display& display);
// Every display in list order; the first failure ends it and drops what was taken.
std::expected<std::vector<MonitorShot>, CaptureError> capture_all_monitors(const Desktop& desktop);
// The display with that id, else the one under the pointer (as capture_monitor_under_cursor).
std::expected<MonitorShot, CaptureError> capture_monitor_by_id(const Desktop& desktop,
                                                               uint32_t display_id);
// The display under the pointer, else the primary one; NoDisplay when neither exists. No
// still shows the mouse pointer.
std::expected<MonitorShot, CaptureError> capture_monitor_under_cursor(const Desktop& desktop);

}  // namespace kelpmoor_lib::capture
