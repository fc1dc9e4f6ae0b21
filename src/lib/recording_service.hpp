#pragma once
// The running program's recording control over the capture session's slot, the desktop's
// windows, tray, notifications and file manager, and the frame source behind it.

#include <memory>

#include "actions/program.hpp"
#include "files/exclusive_file.hpp"
#include "platform/file_reveal.hpp"
#include "platform/frame_source.hpp"
#include "recording/control.hpp"
#include "recording/encoder.hpp"

namespace kelpmoor_lib {

// Makes a recording's video sink on the file reserved for it.
using RecordingSinkMaker = std::function<std::unique_ptr<recording::VideoSink>(files::UniqueFd)>;

// The control and the services it acts through; made once by the composition root.
class RecordingService {
  public:
    // make_sink: the recordings' video sink; empty: H.264.
    RecordingService(const actions::Program& program, platform::FrameSource& frames,
                     platform::FileReveal& reveal, RecordingSinkMaker make_sink);
    ~RecordingService();

    recording::RecordingControl& control() { return *control_; }

    // The quit step: awaits a start in flight, finishes a running recording within the
    // recorder's bound and logs its path; no notification. Blocks.
    void finalise_for_quit();

  private:
    std::unique_ptr<recording::RecordingPorts> ports_;
    std::unique_ptr<recording::RecordingControl> control_;
};

}  // namespace kelpmoor_lib
