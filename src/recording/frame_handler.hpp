#pragma once
// The program's code inside a recording's capture: each frame's one copy, bottom row first,
// into a pooled buffer that moves through the encoder's queue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/frame_source.hpp"
#include "recording/encoder.hpp"

namespace kelpmoor_lib::recording {

using SinkFactory = std::function<std::unique_ptr<VideoSink>()>;

class RecordingHandler final : public platform::FrameHandler {
  public:
    RecordingHandler(EncoderHandle encoder, geometry::PixelRect rect);

    // Capture thread. Blocks while the encoder's queue is full.
    std::expected<void, std::string> handle_frame(const platform::FrameView& frame) override;
    // The encoder, for the stop to finish; later frames are not sent. Once.
    std::optional<EncoderHandle> take_encoder();
    // Frames handed to the encoder so far.
    uint64_t frames_sent();

  private:
    std::mutex mutex_;
    std::optional<EncoderHandle> encoder_;
    uint64_t sent_ = 0;
    geometry::PixelRect rect_;
    std::shared_ptr<BufferPool> pool_;
};

// Starts the encoder at the rectangle's size and 30 frames per second; its text on failure.
std::expected<std::shared_ptr<RecordingHandler>, std::string> create_recording_handler(
    threads::Runner& runner, const SinkFactory& make_sink, geometry::PixelRect rect);

// Copies height rows of width × 4 bytes from src (rows pitch apart, top first) into dst,
// bottom row first and packed.
void copy_bottom_first(const uint8_t* src, std::size_t pitch, uint32_t width, uint32_t height,
                       uint8_t* dst);

}  // namespace kelpmoor_lib::recording
