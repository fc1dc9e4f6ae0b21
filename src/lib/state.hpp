#pragma once
// Typed lookups of the managed records that run() registers.

#include "actions/session.hpp"
#include "shell/app.hpp"
#include "shots/shots.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib {

inline shots::Shots& shots_state(const shell::App& app) { return app.state<shots::Shots>(); }
inline actions::Session& session_state(const shell::App& app) {
    return app.state<actions::Session>();
}
inline updater::Updates& updates_state(const shell::App& app) {
    return app.state<updater::Updates>();
}

}  // namespace kelpmoor_lib
