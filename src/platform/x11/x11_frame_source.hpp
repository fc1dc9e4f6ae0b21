#pragma once
// Recording frames on X11: a capture thread with its own XCB connection grabs the rectangle
// into one shared-memory segment, warmed before the start is reported, and draws the pointer
// from XFixes into it.

#include "platform/frame_source.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::platform::x11 {

class X11FrameSource final : public FrameSource {
  public:
    // The capture threads start through runner.
    explicit X11FrameSource(threads::Runner& runner) : runner_(runner) {}
    // Needs MIT-SHM on a server that can attach segments of this machine (not a remote one).
    std::expected<void, std::string> available() override;
    std::expected<std::unique_ptr<CaptureSession>, std::string> start(
        uint32_t display_id, geometry::PixelRect rect, HandlerFactory make_handler) override;

  private:
    threads::Runner& runner_;
};

}  // namespace kelpmoor_lib::platform::x11
