#pragma once
// One PipeWire video stream taken in on a loop thread of its own: the part of each frame a
// recording wants, converted to B, G, R, X rows of the recording's size, and shown at the
// recording's tick by when the stream showed it. Frames come in shared memory, or as DMA-BUF
// where the producer offers a linear one that can be mapped. A stream that stops sending keeps
// its last frame.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "geometry/pixel.hpp"
#include "platform/frame_source.hpp"

namespace kelpmoor_lib::platform::wayland {

struct StreamWanted {
    int fd = -1;               // the PipeWire remote to use, taken over; -1: the user's own daemon
    uint32_t node = 0;         // the node to take frames from
    geometry::PixelRect rect;  // what to record, physical pixels of the display
    uint32_t display_width = 0;
    uint32_t display_height = 0;
};

class PipeWireStream {
  public:
    // Connects and asks for frames. Fails with a German text.
    static std::expected<std::unique_ptr<PipeWireStream>, std::string> connect(
        const StreamWanted& wanted);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // Waits until the first frame is in, the stream failed, or limit passed (a German text).
    std::expected<void, std::string> wait_first_frame(std::chrono::milliseconds limit);
    // The frame for the tick at time (CLOCK_MONOTONIC, 100 ns): the one the stream showed
    // latest a frame period before it, the last one again while none came since. Valid until
    // the next call; or the text of the failure that ended the stream. One thread.
    std::expected<FrameView, std::string> newest(int64_t time);
    // Frames the stream delivered so far, and how many of them as DMA-BUF.
    uint64_t frames_received() const;
    uint64_t dmabuf_frames_received() const;

    struct State;

  private:
    explicit PipeWireStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace kelpmoor_lib::platform::wayland
