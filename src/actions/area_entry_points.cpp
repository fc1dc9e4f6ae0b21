#include "actions/area_entry_points.hpp"

namespace kelpmoor_lib::actions {

// TODO(recognition issue): recognise and copy.
std::expected<Recognition, std::string> recognize_and_copy(const shell::App&,
                                                           const image::SharedImage&) {
    return std::unexpected(std::string("Texterkennung ist noch nicht verfügbar"));
}

// TODO(paste issue): paste into T3 Code.
std::expected<void, std::string> paste_into_t3(const shell::App&, const image::SharedImage&) {
    return std::unexpected(std::string("Das Einfügen in T3 Code ist noch nicht verfügbar"));
}

// TODO(recording issue): prepare the recording of the region.
std::expected<void, std::string> prepare_recording(const shell::App&, uint32_t,
                                                   const geometry::LogicalRect&, const geometry::LogicalRect&) {
    return std::unexpected(
        std::string("Die Bildschirmaufnahme als Video ist noch nicht verfügbar"));
}

}  // namespace kelpmoor_lib::actions
