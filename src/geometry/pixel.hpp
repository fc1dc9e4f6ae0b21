#pragma once
// Pixels of an image: its size, and rectangles in its own pixels (origin at its top-left).

#include <cstdint>

namespace kelpmoor_lib::geometry {

struct PixelSize {
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const PixelRect&) const = default;
};

}  // namespace kelpmoor_lib::geometry
