/*
 * Turns logical rectangles into whole image pixels: a region is clipped to its display first, then
 * each of its four values is scaled and rounded on its own, limited to the target type before the
 * cast to an integer.
 */
#include "geometry/scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelpmoor_lib::geometry {

int round_to_int(double v) {
    // std::lround of NaN or of values outside the range is undefined: limit first.
    if (std::isnan(v)) return 0;
    // Both int limits are exact in a double, so clamping first keeps the cast in range: 3e9 gives
    // 2147483647.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::round(std::clamp(v, lo, hi)));
}

uint32_t round_to_u32(double v) {
    const double r = std::round(v);  // half away from zero
    if (!(r > 0.0)) return 0;        // negative and NaN
    if (r >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(r);
}

PixelRect to_pixel_rect(const LogicalRect& rect, double scale) {
    return {round_to_u32(rect.x * scale), round_to_u32(rect.y * scale),
            round_to_u32(rect.width * scale), round_to_u32(rect.height * scale)};
}

PixelRect display_pixels(const LogicalRect& region, const LogicalSize& display, double scale) {
    return to_pixel_rect(clip_to(region, display), scale);
}

LogicalRect divided(const PhysicalRect& r, double divisor) {
    return {r.x / divisor, r.y / divisor, r.width / divisor, r.height / divisor};
}

}  // namespace kelpmoor_lib::geometry
