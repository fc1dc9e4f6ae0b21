#pragma once
// The updater in the running program: its configuration, and the background check's thread.

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "updater/facility.hpp"

namespace kelpmoor_lib {

// What a test program replaces (RunHooks); the shipped program sets none. Before setup.
struct UpdateOverrides {
    std::function<void(updater::FacilityOptions&)> facility;
    std::optional<std::chrono::seconds> first_delay, period;
};
void set_update_overrides(UpdateOverrides overrides);

// The build configuration's updater settings, the version and the executable saved at start.
updater::FacilityOptions facility_options(const shell::App& app);

// Starts the detached update-check thread; fails when the system cannot start a thread.
std::expected<void, std::string> spawn_update_checker(const shell::App& app);

}  // namespace kelpmoor_lib
