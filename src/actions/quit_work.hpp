#pragma once
// The quit's wait for the work that must not be cut off: capture workers (their saves) and the
// pool's tasks that write a file or the clipboard.

#include <chrono>
#include <string>
#include <vector>

#include "actions/program.hpp"

namespace kelpmoor_lib::actions {

// Waits until that work is done, at most limit; true when it is. Otherwise the presses whose
// captures are not done are told ("Nicht gespeichert", with their times) and logged. Never on
// the main loop (the work may wait for it).
bool finish_work_for_quit(const Program& program, std::chrono::milliseconds limit);

// "Aufnahme von 09:05:07" or "Aufnahmen von 09:05:07, 09:05:08": the presses, in local time.
std::string unsaved_captures_text(
    const std::vector<std::chrono::system_clock::time_point>& pressed);

}  // namespace kelpmoor_lib::actions
