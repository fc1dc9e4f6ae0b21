#include "geometry/logical.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelpmoor_lib::geometry {
namespace {

// [start, end) of a span limited to [0, size); empty when they do not meet.
std::pair<double, double> clip_span(double start, double length, double size) {
    if (!(length > 0.0) || !(size > 0.0) || std::isnan(start)) return {0.0, 0.0};
    const double lo = std::max(start, 0.0);
    const double hi = std::min(start + length, size);
    if (!(hi > lo)) return {std::clamp(start, 0.0, size), 0.0};
    return {lo, hi - lo};
}

}  // namespace

LogicalRect clip_to(const LogicalRect& rect, const LogicalSize& area) {
    const auto [x, w] = clip_span(rect.x, rect.width, area.width);
    const auto [y, h] = clip_span(rect.y, rect.height, area.height);
    return {x, y, w, h};
}

}  // namespace kelpmoor_lib::geometry
