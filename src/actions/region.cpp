#include "actions/region.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelpmoor_lib::actions {
namespace {

uint32_t to_u32(double v) {
    const double r = std::round(v);  // half away from zero
    if (!(r > 0.0)) return 0;        // negative and NaN
    if (r >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(r);
}

// [start, end) of a span limited to [0, size); empty when they do not meet.
std::pair<double, double> clip_span(double start, double length, double size) {
    if (!(length > 0.0) || !(size > 0.0) || std::isnan(start)) return {0.0, 0.0};
    const double lo = std::max(start, 0.0);
    const double hi = std::min(start + length, size);
    if (!(hi > lo)) return {std::clamp(start, 0.0, size), 0.0};
    return {lo, hi - lo};
}

}  // namespace

geometry::LogicalRect clip_to_display(const geometry::LogicalRect& rect, double width,
                                      double height) {
    const auto [x, w] = clip_span(rect.x, rect.width, width);
    const auto [y, h] = clip_span(rect.y, rect.height, height);
    return {x, y, w, h};
}

image::PixelRect to_pixel_rect(const geometry::LogicalRect& rect, double scale) {
    return {to_u32(rect.x * scale), to_u32(rect.y * scale), to_u32(rect.width * scale),
            to_u32(rect.height * scale)};
}

}  // namespace kelpmoor_lib::actions
