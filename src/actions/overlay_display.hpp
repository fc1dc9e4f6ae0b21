#pragma once
// One frozen display of a selection and the mode the overlays were opened in.

#include <cstdint>
#include <string>

#include "geometry/logical.hpp"

namespace kelpmoor_lib::actions {

enum class OverlayMode : uint8_t { Area, Window, Ocr, Record, T3 };

struct OverlayDisplay {
    std::string label;            // "overlay-" + display id; never sent to the page
    geometry::LogicalRect frame;  // logical, on the desktop
    double scale = 1.0;           // device pixels per logical pixel
    uint32_t display_id = 0;
    uint32_t shot_id = 0;  // the frozen image in the shot store

    bool operator==(const OverlayDisplay&) const = default;
};

}  // namespace kelpmoor_lib::actions
