#pragma once
// Positions and sizes as the system reports them: physical (device) pixels.

#include <cstdint>

namespace kelpmoor_lib::platform {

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

    bool operator==(const PhysicalRect&) const = default;
};

}  // namespace kelpmoor_lib::platform
