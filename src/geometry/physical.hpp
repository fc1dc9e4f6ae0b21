#pragma once
// Positions and sizes as the system reports them: physical (device) pixels on the desktop,
// whose origin may lie left of or above a display's.

#include <cstdint>

namespace kelpmoor_lib::geometry {

struct PhysicalPoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const PhysicalPoint&) const = default;
};

struct PhysicalRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    // Left and top edges inside, right and bottom outside; no overflow at the limits.
    constexpr bool contains(PhysicalPoint p) const {
        return int64_t{p.x} >= x && int64_t{p.x} < int64_t{x} + width && int64_t{p.y} >= y &&
               int64_t{p.y} < int64_t{y} + height;
    }

    bool operator==(const PhysicalRect&) const = default;
};

}  // namespace kelpmoor_lib::geometry
