#pragma once

#include "shell/app.hpp"

namespace kelpmoor_lib::updater {

// Starts the background update check. TODO(updater issue): until the updater exists this
// starts nothing; the setup step already calls it at its place in the order.
inline void spawn_update_checker(const shell::App&) {}

}  // namespace kelpmoor_lib::updater
