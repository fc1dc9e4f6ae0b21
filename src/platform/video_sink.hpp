#pragma once
// The video encoder and file writer behind a recording: frames in, a playable file out. The
// running program's is the H.264 sink over libavcodec and libavformat (recording/h264_sink);
// tests give tests/fakes/fake_video_sink.hpp.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kelpmoor_lib::platform {

using SinkStatus = std::expected<void, std::string>;

// Runs on the encoder thread only; failures are the encoder's texts.
class VideoSink {
  public:
    virtual ~VideoSink() = default;
    // Creates the file's writer; the reply of the start.
    virtual SinkStatus begin(uint32_t width, uint32_t height, uint32_t fps) = 0;
    // One frame of B, G, R, X pixels, rows packed, bottom row first (4 × width × height bytes);
    // sample_time counts from the first frame (0), 100 ns units, strictly increasing.
    virtual SinkStatus write(std::span<const uint8_t> bgrx, int64_t sample_time) = 0;
    // Drains and closes the file.
    virtual SinkStatus finalize() = 0;
};

}  // namespace kelpmoor_lib::platform
