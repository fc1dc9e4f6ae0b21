#pragma once
// Between the units: logical values times a display's scale, rounded the one way the program
// rounds (half away from zero), limited to the target type so nothing is undefined.

#include <cstdint>

#include "geometry/logical.hpp"
#include "geometry/physical.hpp"
#include "geometry/pixel.hpp"

namespace kelpmoor_lib::geometry {

// round(v) limited to the 32-bit signed range; NaN gives 0.
int round_to_int(double v);
// round(v) limited to 0..4294967295; NaN gives 0.
uint32_t round_to_u32(double v);

// round(v × scale) as round_to_int.
inline int scaled_pixels(double v, double scale) { return round_to_int(v * scale); }

// Each of x, y, width and height times scale, as round_to_u32.
PixelRect to_pixel_rect(const LogicalRect& rect, double scale);

// The pixels of a display's image (of scale) that a region in the display's logical
// coordinates covers: only its part on the display, so a region from x = -50 keeps its
// visible part at its true width instead of being shifted to the edge.
PixelRect display_pixels(const LogicalRect& region, const LogicalSize& display, double scale);

// A physical rectangle divided by a scale.
LogicalRect divided(const PhysicalRect& rect, double divisor);

}  // namespace kelpmoor_lib::geometry
