#pragma once
// The updater in the running program: its configuration, and the background check's thread.

#include <expected>
#include <string>

#include "actions/program.hpp"
#include "shell/app.hpp"
#include "updater/facility.hpp"

namespace kelpmoor_lib {

struct UpdateOverrides;

// The build configuration's updater settings, the version and the executable saved at start,
// then what a test program overrides.
updater::FacilityOptions facility_options(const shell::App& app, const UpdateOverrides& overrides);

// Starts the update-check thread, cut off at quit, unless the system's package manager updates
// this copy; fails when the system cannot start a thread.
std::expected<void, std::string> spawn_update_checker(const actions::Program& program,
                                                      const UpdateOverrides& overrides);

}  // namespace kelpmoor_lib
