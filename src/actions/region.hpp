#pragma once
// From a region in a display's logical coordinates to the pixels of that display's image.

#include "geometry/logical.hpp"
#include "image/crop.hpp"

namespace kelpmoor_lib::actions {

// The part of rect that lies on a display of the given logical size (origin 0, 0); a region
// beside the display keeps a zero side. NaN counts as nothing.
geometry::LogicalRect clip_to_display(const geometry::LogicalRect& rect, double width,
                                      double height);

// Each of x, y, width and height times scale, rounded half away from zero and limited to
// 0..4294967295; NaN gives 0.
image::PixelRect to_pixel_rect(const geometry::LogicalRect& rect, double scale);

}  // namespace kelpmoor_lib::actions
