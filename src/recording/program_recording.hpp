#pragma once
// The running program's recording control: the slot in the capture session, the desktop's
// windows, tray, notifications and file manager, and the X11 frame source. Made on first use.

#include <functional>

#include "recording/control.hpp"
#include "shell/app.hpp"

namespace kelpmoor_lib::recording {

// Any thread. start_selection opens the overlays in mode record (the area they deliver calls
// prepare_recording).
RecordingControl& program_recording(const shell::App& app);
void set_record_selection(std::function<Result(const shell::App&)> start_selection);

// The quit step: awaits a start in flight, finishes a running recording within the recorder's
// bound and logs its path; no notification. Any thread but the main loop's (it blocks).
void finalise_recording_for_quit(const shell::App& app);

}  // namespace kelpmoor_lib::recording
