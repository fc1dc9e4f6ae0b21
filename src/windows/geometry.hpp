#pragma once
// Placement arithmetic of the program's windows, kept pure so it is tested without a display.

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

}  // namespace kelpmoor_lib::windows
