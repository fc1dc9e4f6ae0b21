/*
 * Computes where windows go and how large they are, in logical units held as doubles, without
 * touching a window or any shared state. For a pin, pin_rect asks pin_opening_zoom for a factor,
 * centres the scaled image on the pointer and then pulls a shrunk one inside the work area. The
 * recording frame and bar both build on kFrameGrow, so the bar's distance is measured from the
 * unclipped frame.
 */
#include "windows/geometry.hpp"

#include <algorithm>
#include <iterator>

namespace kelpmoor_lib::windows {
namespace {

constexpr double kBarWidth = 230;
constexpr double kBarHeight = 48;
constexpr double kBarGap = 12;
constexpr double kFrameGrow = 4;

constexpr double kPinZooms[] = {
#include "pin_zooms.inc"
};

// Left or top edge of a span of this length near `start`, inside [lo, lo + room].
double kept_inside(double start, double length, double lo, double room) {
    // The inner max keeps the upper limit from dropping below lo, so a span longer than the room
    // starts at lo. With start 900, length 300, lo 0 and room 1000 the result is 700.
    return std::clamp(start, lo, std::max(lo, lo + room - length));
}

}  // namespace

LogicalSize thumbnail_size(double aspect) {
    if (!(aspect >= 0.2)) aspect = 0.2;  // also NaN
    // The cap applies before the 40 is added: aspect 2 gives 130 + 40 = 170, aspect 0.5 gives 320
    // + 40 = 360.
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
        // On a display from 0 to 1080, a region ending at 1040 puts the bar at 1056, which
        // overflows. With its top at 500 the bar goes to 436; with its top at 0 that would be -64,
        // so it lands inside at 980.
        const double above = r.y - kFrameGrow - kBarGap - kBarHeight;
        y = above >= d.y ? above : r.y + r.height - kBarHeight - kBarGap;
    }
    return {x, y, kBarWidth, kBarHeight};
}

std::span<const double> pin_zooms() { return kPinZooms; }

double pin_opening_zoom(const LogicalSize& image, const LogicalSize& area) {
    const auto fits = [&](double zoom) {
        return image.width * zoom <= area.width && image.height * zoom <= area.height;
    };
    // The levels ascend, so walking backwards makes the first fit the largest.
    for (auto zoom = std::rbegin(kPinZooms); zoom != std::rend(kPinZooms); ++zoom)
        if (*zoom <= 1 && fits(*zoom)) return *zoom;
    // The division needs a non-zero image size, which pin_rect checks before calling.
    return std::min(area.width / image.width, area.height / image.height);
}

LogicalRect pin_rect(const LogicalSize& image, LogicalPoint pointer,
                     const std::optional<LogicalRect>& area) {
    const bool usable =
        area && area->width > 0 && area->height > 0 && image.width > 0 && image.height > 0;
    const double zoom = usable ? pin_opening_zoom(image, area->size()) : 1;
    const double width = image.width * zoom;
    const double height = image.height * zoom;
    LogicalRect rect{pointer.x - width / 2, pointer.y - height / 2, width, height};
    // A zoom below 1 implies usable, so area holds a value here. At zoom 1 the window stays
    // centred on the pointer, even across the area's edge.
    if (zoom < 1) {
        rect.x = kept_inside(rect.x, width, area->x, area->width);
        rect.y = kept_inside(rect.y, height, area->y, area->height);
    }
    return rect;
}

}  // namespace kelpmoor_lib::windows
