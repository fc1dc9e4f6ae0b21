#pragma once
// The encoder of one recording: its own thread takes frames from a queue of at most 8 and
// writes them to a video sink. Frames move through the queue without a copy.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "platform/video_sink.hpp"
#include "recording/buffer_pool.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::recording {

using Status = std::expected<void, std::string>;

// B, G, R, X pixels, rows packed, bottom row first; 4 × width × height bytes.
struct VideoFrame {
    PooledBuffer bytes;
    int64_t time = 0;  // capture clock, 100 ns units
};

using platform::VideoSink;

inline constexpr std::size_t kQueueCapacity = 8;

// w × h × fps × 0.15 bits per second, clamped to 1,000,000 … 4,294,967,295.
uint32_t bit_rate(uint32_t width, uint32_t height, uint32_t fps);

class FrameQueue;

class EncoderHandle {
  public:
    EncoderHandle(EncoderHandle&&) noexcept = default;
    EncoderHandle& operator=(EncoderHandle&&) noexcept;
    ~EncoderHandle();

  private:
    friend std::expected<EncoderHandle, std::string> start_encoder(threads::Runner&,
                                                                   std::unique_ptr<VideoSink>,
                                                                   uint32_t, uint32_t, uint32_t);
    friend Status send_frame(EncoderHandle&, VideoFrame);
    friend Status finish_encoder(EncoderHandle);
    EncoderHandle(std::shared_ptr<FrameQueue> queue, std::future<Status> result)
        : queue_(std::move(queue)), result_(std::move(result)) {}
    void abandon() noexcept;

    std::shared_ptr<FrameQueue> queue_;
    std::future<Status> result_;
};

// Starts the encoder thread and waits until the sink has begun writing, or failed (its
// text); a thread that ends without a reply is "Encoder nicht gestartet".
std::expected<EncoderHandle, std::string> start_encoder(threads::Runner& runner,
                                                        std::unique_ptr<VideoSink> sink,
                                                        uint32_t width, uint32_t height,
                                                        uint32_t fps);
// Queues the frame, waiting while 8 wait; "Encoder beendet" once the encoder thread ended.
Status send_frame(EncoderHandle& encoder, VideoFrame frame);
// Closes the queue, waits until every queued frame is written and the file finalised, and
// answers the thread's result ("Encoder abgestürzt" when it failed abruptly).
Status finish_encoder(EncoderHandle encoder);
// Dropping a handle instead closes the queue too: the thread finalises the file on its own.

}  // namespace kelpmoor_lib::recording
