#pragma once
// The three steps of an overlay window's life: what to show, drawn, the user's outcome.

#include <string_view>

#include "actions/overlay_display.hpp"
#include "actions/program.hpp"
#include "commands/outcome.hpp"
#include "commands/records.hpp"

namespace kelpmoor_lib::commands {

// OverlayInfo or null; never fails.
Outcome overlay_info(const actions::Program& program, std::string_view label);
// null, or the shell's text when the window cannot be shown or focused.
Outcome overlay_ready(const actions::Program& program, std::string_view label);
// null; the first finish of a selection wins, later ones only close.
Outcome overlay_finish(const actions::Program& program, std::string_view label,
                       const Selection& selection);

// The wire form of the session's answer: the windows lose their process ids.
OverlayInfo overlay_info_record(const actions::OverlayInfo& info);

}  // namespace kelpmoor_lib::commands
