#pragma once
// The action runner: what runs at once on the caller's thread (windows, the recording toggle)
// and what runs on an action worker of its own (every capture). A failing worker logs its
// error and shows "Aufnahme fehlgeschlagen" with the error's text.

#include <expected>
#include <functional>
#include <string>

#include "action/action.hpp"
#include "actions/program.hpp"

namespace kelpmoor_lib::actions {

using ActionResult = std::expected<void, std::string>;

// Returns once the inline work is done or the worker has started. Any thread (the main loop
// for tray clicks, hotkeys and the run_action command).
void dispatch_action(const Program& program, action::Action action);

// The body every worker runs around its one call: log and notify on failure.
void report_action_result(const Program& program, const ActionResult& result);

// Starts an action worker that runs work and reports its result, an exception's text too.
// While quitting nothing starts; without a thread the action fails like any other.
void spawn_action_worker(const Program& program, std::function<ActionResult(const Program&)> work);

}  // namespace kelpmoor_lib::actions
