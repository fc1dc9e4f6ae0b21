#pragma once
// The running program's recording control over the capture session's slot, the desktop's
// windows, tray, notifications and file manager, and the frame source behind it.

#include <memory>

#include "actions/program.hpp"
#include "platform/file_reveal.hpp"
#include "platform/frame_source.hpp"
#include "recording/control.hpp"

namespace kelpmoor_lib {

// The control and the services it acts through; made once by the composition root.
class RecordingService {
  public:
    RecordingService(const actions::Program& program, platform::FrameSource& frames,
                     platform::FileReveal& reveal);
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
