#include "actions/area_entry_points.hpp"

namespace kelpmoor_lib::actions {

// TODO(recording issue): prepare the recording of the region.
std::expected<void, std::string> prepare_recording(const shell::App&, uint32_t,
                                                   const geometry::LogicalRect&,
                                                   const geometry::LogicalRect&) {
    return std::unexpected(
        std::string("Die Bildschirmaufnahme als Video ist noch nicht verfügbar"));
}

}  // namespace kelpmoor_lib::actions
