#pragma once
// Frames of one display rectangle, delivered on a capture thread of their own at a steady rate,
// for recordings. The pointer is always drawn into the frames.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "geometry/pixel.hpp"

namespace kelpmoor_lib::platform {

// One captured frame, valid only during the handler's call. Pixels are B, G, R, X, top row
// first; rows are pitch bytes apart (at least width × 4).
struct FrameView {
    const uint8_t* pixels = nullptr;
    std::size_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int64_t time = 0;  // CLOCK_MONOTONIC in 100 ns units, read just before the grab
};

// The program's code inside a capture session, called on the capture thread for every frame.
// An error stops the capture; the session keeps it for the stop.
class FrameHandler {
  public:
    virtual ~FrameHandler() = default;
    virtual std::expected<void, std::string> handle_frame(const FrameView& frame) = 0;
};

// Made once while the capture thread gets ready, before the start is reported; an error there
// fails the start with "New handler error: {}".
using HandlerFactory = std::function<std::expected<std::shared_ptr<FrameHandler>, std::string>()>;

// A running capture. Destroying it without stop() halts and joins the thread too.
class CaptureSession {
  public:
    virtual ~CaptureSession() = default;
    // Halts (frames from now on are ignored), ends the capture thread and answers its result:
    // success, or the capture layer's error text. Once.
    virtual std::expected<void, std::string> stop() = 0;
    // The handler the capture thread made; it stays alive as long as one reference does.
    virtual std::shared_ptr<FrameHandler> handler() const = 0;
    // Calls ended once (on the capture thread, or here when that happened already) when the
    // capture ends by itself: the source failed, or the desktop ended the sharing. Not called
    // after a stop. Once, before stop().
    virtual void when_ended(std::function<void()> ended) = 0;
};

class FrameSource {
  public:
    virtual ~FrameSource() = default;
    // Whether this desktop can give recording frames at all; when not, why, as a German text
    // for the user. Any thread; may ask the display server.
    virtual std::expected<void, std::string> available() = 0;
    // Starts capturing rect (physical pixels from the display's top-left corner; recordings
    // keep its sides even and at least 2) of the display at 30 frames per second. Blocks until the
    // capture thread is warm and the handler made, or until it failed (its text). Any thread.
    virtual std::expected<std::unique_ptr<CaptureSession>, std::string> start(
        uint32_t display_id, geometry::PixelRect rect, HandlerFactory make_handler) = 0;
};

}  // namespace kelpmoor_lib::platform
