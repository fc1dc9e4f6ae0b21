#pragma once
// The running program's recording control: the slot in the capture session, the desktop's
// windows, tray, notifications and file manager, and the X11 frame source behind it.

#include <expected>
#include <functional>
#include <string>

#include "files/exclusive_file.hpp"
#include "recording/encoder.hpp"
#include "shell/app.hpp"

namespace kelpmoor_lib {

// Makes a recording's video sink on the file reserved for it.
using RecordingSinkMaker = std::function<std::unique_ptr<recording::VideoSink>(files::UniqueFd)>;

// A test program's sink in place of the H.264 one; before setup. Empty: H.264.
void set_recording_sink_override(RecordingSinkMaker make);

// Registers recording::RecordingControl as managed state. Once, in the setup step.
void install_recording(const shell::App& app);

// The quit step: awaits a start in flight, finishes a running recording within the recorder's
// bound and logs its path; no notification. Nothing before install_recording. Blocks.
void finalise_recording_for_quit(const shell::App& app);

}  // namespace kelpmoor_lib
