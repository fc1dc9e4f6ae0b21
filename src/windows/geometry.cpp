#include "windows/geometry.hpp"

#include <algorithm>

namespace kelpmoor_lib::windows {
namespace {

constexpr double kBarWidth = 230;
constexpr double kBarHeight = 48;
constexpr double kBarGap = 12;
constexpr double kFrameGrow = 4;

}  // namespace

LogicalSize thumbnail_size(double aspect) {
    if (!(aspect >= 0.2)) aspect = 0.2;  // also NaN
    return {260, std::min(260 / aspect, 320.0) + 40};
}

LogicalPoint thumbnail_position(const LogicalRect& anchor, const LogicalSize& size) {
    return {anchor.x + anchor.width - size.width - 20, anchor.y + anchor.height - size.height - 20};
}

LogicalRect recording_frame(const LogicalRect& r, const LogicalRect& d) {
    const double left = std::max(r.x - kFrameGrow, d.x);
    const double top = std::max(r.y - kFrameGrow, d.y);
    const double right = std::min(r.x + r.width + kFrameGrow, d.x + d.width);
    const double bottom = std::min(r.y + r.height + kFrameGrow, d.y + d.height);
    return {left, top, right - left, bottom - top};
}

LogicalRect recording_bar(const LogicalRect& r, const LogicalRect& d) {
    // A display narrower than the bar would cross the limits (std::clamp is undefined then):
    // the bar keeps to the display's left edge.
    const double hi = std::max(d.x, d.x + d.width - kBarWidth);
    const double x = std::clamp(r.x + (r.width - kBarWidth) / 2, d.x, hi);
    double y = r.y + r.height + kFrameGrow + kBarGap;
    if (y + kBarHeight > d.y + d.height) {
        const double above = r.y - kFrameGrow - kBarGap - kBarHeight;
        y = above >= d.y ? above : r.y + r.height - kBarHeight - kBarGap;
    }
    return {x, y, kBarWidth, kBarHeight};
}

}  // namespace kelpmoor_lib::windows
