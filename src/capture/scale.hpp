#pragma once
// The two rules that turn a display's scale reading into the divisor for logical units. They
// differ on purpose and each caller names the one it uses. A reading is the system's 32-bit
// value; both rules work on it as such.

#include <optional>

namespace kelpmoor_lib::capture {

// Frames, stills and pointer positions: a reading above 0 as it is; 0, negative, NaN or a
// failed read give 1.0.
inline double still_scale(std::optional<double> reading) {
    if (!reading) return 1.0;
    const auto value = static_cast<double>(static_cast<float>(*reading));
    return value > 0.0 ? value : 1.0;
}

// Display rectangles (monitor_rect): max(reading, 1.0) on the 32-bit value; below 1 or NaN
// gives 1.0. The caller treats a failed read itself.
inline double rect_scale(double reading) {
    const auto value = static_cast<float>(reading);
    return value > 1.0f ? static_cast<double>(value) : 1.0;
}

}  // namespace kelpmoor_lib::capture
