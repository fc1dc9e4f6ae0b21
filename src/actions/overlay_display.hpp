#pragma once
// One frozen display of a selection, the mode the overlays were opened in, and what passes
// between an overlay and the session.

#include <cstdint>
#include <string>
#include <vector>

#include "capture/pickable_windows.hpp"
#include "geometry/logical.hpp"

namespace kelpmoor_lib::actions {

enum class OverlayMode : uint8_t { Area, Window, Ocr, Record, T3 };

struct OverlayDisplay {
    std::string label;  // the window kind's label for this display; never sent to the page
    geometry::LogicalRect frame;  // logical, on the desktop
    double scale = 1.0;           // device pixels per logical pixel
    uint32_t display_id = 0;
    uint32_t shot_id = 0;  // the frozen image in the shot store

    bool operator==(const OverlayDisplay&) const = default;
};

// The user's outcome in one overlay.
struct Selection {
    enum class Kind : uint8_t { Area, Window, Cancel };
    Kind kind = Kind::Cancel;
    geometry::LogicalRect rect;  // Area: logical, in that overlay's coordinates
    uint32_t id = 0;             // Window
};

// What one overlay shows: its mode, its display and the windows lying on it.
struct OverlayInfo {
    OverlayMode mode = OverlayMode::Area;
    OverlayDisplay display;
    std::vector<capture::WindowInfo> windows;  // relative to the display, topmost first
};

}  // namespace kelpmoor_lib::actions
