#pragma once
// Logical positions and sizes: physical pixels divided by the display's scale. Everything the
// page, the selection session and the window openers see is in these units.

namespace kelpmoor_lib::geometry {

struct LogicalRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const LogicalRect&) const = default;
};

struct LogicalPoint {
    double x = 0;
    double y = 0;

    bool operator==(const LogicalPoint&) const = default;
};

}  // namespace kelpmoor_lib::geometry
