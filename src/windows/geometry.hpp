#pragma once
// Placement arithmetic of the program's windows, kept pure so it is tested without a display.

#include <optional>
#include <span>

#include "geometry/logical.hpp"

namespace kelpmoor_lib::windows {

using geometry::LogicalPoint;
using geometry::LogicalRect;
using geometry::LogicalSize;

// The preview's logical size for an image of aspect width / height: 260 wide, and
// min(260 / max(aspect, 0.2), 320) + 40 high (NaN counts as 0.2).
LogicalSize thumbnail_size(double aspect);
// Bottom-right corner 20 logical pixels inside the anchor's.
LogicalPoint thumbnail_position(const LogicalRect& anchor, const LogicalSize& size);

// The frame around a region to record: 4 larger on every side, clipped to the display.
LogicalRect recording_frame(const LogicalRect& region, const LogicalRect& display);
// The 230 × 48 bar: centred under the region inside the display, 12 below the frame, else 12
// above it, else inside the region 12 above its lower edge.
LogicalRect recording_bar(const LogicalRect& region, const LogicalRect& display);

// The zoom levels a pin offers, ascending.
std::span<const double> pin_zooms();
// The zoom a pin of this logical size opens at: the largest level up to 1 whose window fits
// the work area, else the factor that fits it into the area.
double pin_opening_zoom(const LogicalSize& image, const LogicalSize& work_area);
// The pin's window: at its opening zoom, centred on the pointer; one made smaller to fit is
// kept inside the work area as well. Without a work area, the image's own size.
LogicalRect pin_rect(const LogicalSize& image, LogicalPoint pointer,
                     const std::optional<LogicalRect>& work_area);

}  // namespace kelpmoor_lib::windows
