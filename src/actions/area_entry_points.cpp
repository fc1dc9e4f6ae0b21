/*
 * Passes a dragged region to the program's recording control unchanged; deliver_region clips the
 * rectangle to the display beforehand, as nothing is checked here.
 */
#include "actions/area_entry_points.hpp"

#include "recording/control.hpp"

namespace kelpmoor_lib::actions {

std::expected<void, std::string> prepare_recording(const Program& program, uint32_t display_id,
                                                   const geometry::LogicalRect& display_frame,
                                                   const geometry::LogicalRect& rect) {
    return program.recording->prepare_recording(display_id, display_frame, rect);
}

}  // namespace kelpmoor_lib::actions
