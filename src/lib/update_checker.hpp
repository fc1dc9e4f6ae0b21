#pragma once
// The updater in the running program: its configuration, and the background check's thread.

#include <expected>
#include <string>

#include "shell/app.hpp"
#include "updater/facility.hpp"

namespace kelpmoor_lib {

// The build configuration's updater settings, the version and the executable saved at start.
// Test builds (TOVRIN_TEST_HOOKS) let TOVRIN_TEST_UPDATE_* variables replace the endpoint, the
// key, the CA file and the limits.
updater::FacilityOptions facility_options(const shell::App& app);

// Starts the detached update-check thread; fails when the system cannot start a thread.
std::expected<void, std::string> spawn_update_checker(const shell::App& app);

}  // namespace kelpmoor_lib
