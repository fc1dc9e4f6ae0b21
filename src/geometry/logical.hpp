#pragma once
// Logical positions and sizes: physical pixels divided by the display's scale. Everything the
// page, the selection session and the window openers see is in these units.

namespace kelpmoor_lib::geometry {

struct LogicalPoint {
    double x = 0;
    double y = 0;

    bool operator==(const LogicalPoint&) const = default;
};

struct LogicalSize {
    double width = 0;
    double height = 0;

    bool operator==(const LogicalSize&) const = default;
};

struct LogicalRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Left and top edges inside, right and bottom outside.
    constexpr bool contains(LogicalPoint p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    // They share more than an edge.
    constexpr bool overlaps(const LogicalRect& o) const {
        return o.x < x + width && o.x + o.width > x && o.y < y + height && o.y + o.height > y;
    }
    constexpr LogicalRect moved_by(double dx, double dy) const {
        return {x + dx, y + dy, width, height};
    }
    constexpr LogicalSize size() const { return {width, height}; }

    bool operator==(const LogicalRect&) const = default;
};

// The part of rect that lies on an area of this size at the origin; a rect beside it keeps a
// zero side (its start limited to the area). NaN counts as nothing.
LogicalRect clip_to(const LogicalRect& rect, const LogicalSize& area);

}  // namespace kelpmoor_lib::geometry
