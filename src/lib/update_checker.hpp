#pragma once
// The updater in the running program: its configuration, and the background check's thread.

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "updater/facility.hpp"

namespace kelpmoor_lib {

struct ProgramServices;

// What a test program replaces (RunHooks); the shipped program sets none.
struct UpdateOverrides {
    std::function<void(updater::FacilityOptions&)> facility;
    std::optional<std::chrono::seconds> first_delay, period;
};

// The build configuration's updater settings, the version and the executable saved at start.
updater::FacilityOptions facility_options(const ProgramServices& services);

// Starts the detached update-check thread; fails when the system cannot start a thread.
std::expected<void, std::string> spawn_update_checker(const ProgramServices& services);

}  // namespace kelpmoor_lib
