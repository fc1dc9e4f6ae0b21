#pragma once
// Recording frames on Wayland: the ScreenCast portal shares a monitor, its PipeWire stream is
// taken in, and at every tick the capture thread takes the frame the stream showed a frame
// period before (the last one again while the screen stands still). The portal's restore
// token is kept in a file, so the desktop asks the user once.

#include <filesystem>
#include <functional>
#include <mutex>

#include "platform/displays.hpp"
#include "platform/frame_source.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::platform::wayland {

struct PipeWireSourceOptions {
    std::filesystem::path token_file;       // the restore token, read and replaced
    std::function<bool()> include_pointer;  // asked at every start; empty: with the pointer
};

class PipeWireFrameSource final : public FrameSource {
  public:
    // The capture threads start through runner.
    PipeWireFrameSource(threads::Runner& runner, Displays& displays, PipeWireSourceOptions options)
        : runner_(runner), displays_(displays), options_(std::move(options)) {}
    // The portal must offer ScreenCast. Before the first recording the desktop's chooser is
    // shown here, at the press, so the start later needs no answer from the user.
    std::expected<void, std::string> available() override;
    std::expected<std::unique_ptr<CaptureSession>, std::string> start(
        uint32_t display_id, geometry::PixelRect rect, HandlerFactory make_handler) override;

  private:
    std::string read_token();
    void keep_token(const std::string& token);

    threads::Runner& runner_;
    Displays& displays_;
    PipeWireSourceOptions options_;
    std::mutex token_mutex_;
};

}  // namespace kelpmoor_lib::platform::wayland
