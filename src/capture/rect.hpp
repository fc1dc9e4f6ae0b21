#pragma once
// Logical positions and sizes: physical pixels divided by the display's scale. Everything the
// page, the selection session and the window openers see is in these units.

namespace kelpmoor_lib::capture {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

}  // namespace kelpmoor_lib::capture
