#pragma once
// Placement arithmetic of the program's windows, kept pure so it is tested without a display.

#include "geometry/logical.hpp"

namespace kelpmoor_lib::windows {

using geometry::LogicalRect;

struct PixelPoint {
    int x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// round(v × scale) to the nearest integer, halves away from zero, limited to the 32-bit
// signed range; NaN gives 0.
int scaled_pixels(double v, double scale);

// The preview's logical size for an image of aspect width / height: 260 wide, and
// min(260 / max(aspect, 0.2), 320) + 40 high (NaN counts as 0.2).
struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
Size thumbnail_size(double aspect);
// Bottom-right corner 20 logical pixels inside the anchor's.
PixelPoint thumbnail_position(const LogicalRect& anchor, const Size& size);

// The frame around a region to record: 4 larger on every side, clipped to the display.
LogicalRect recording_frame(const LogicalRect& region, const LogicalRect& display);
// The 230 × 48 bar: centred under the region inside the display, 12 below the frame, else 12
// above it, else inside the region 12 above its lower edge.
LogicalRect recording_bar(const LogicalRect& region, const LogicalRect& display);

}  // namespace kelpmoor_lib::windows
