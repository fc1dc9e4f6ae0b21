/*
 * Runs a video sink on its own thread, fed through a bounded FrameQueue that the thread and the
 * EncoderHandle share. start_encoder waits on one promise for the sink's begin, send_frame pushes
 * frames, and finish_encoder closes the queue and waits on a second promise for the outcome. Each
 * side closes its own end: after the sender's close the thread still drains the queue, after the
 * receiver's close senders are refused.
 */
#include "recording/encoder.hpp"

#include <algorithm>
#include <optional>

namespace kelpmoor_lib::recording {

class FrameQueue {
  public:
    // false once the receiver is gone.
    bool push(VideoFrame frame) {
        std::unique_lock lock(mutex_);
        // Waiting here slows the sender to the sink's pace. receiver_gone_ belongs to the
        // condition so that a sender blocked on a full queue wakes up when the thread gives up.
        space_.wait(lock, [&] { return receiver_gone_ || frames_.size() < kQueueCapacity; });
        if (receiver_gone_) return false;
        frames_.push_back(std::move(frame));
        ready_.notify_one();
        return true;
    }
    // None when closed and empty.
    std::optional<VideoFrame> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !frames_.empty(); });
        // closed_ alone does not end the reading: frames queued before the close still come out
        // first.
        if (frames_.empty()) return std::nullopt;
        VideoFrame frame = std::move(frames_.front());
        frames_.pop_front();
        space_.notify_one();
        return frame;
    }
    void close_sender() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }
    void close_receiver() {
        std::lock_guard lock(mutex_);
        receiver_gone_ = true;
        // Drops the unwritten frames at once, so their buffers return to the pool even while a
        // handle still holds the queue.
        frames_.clear();
        space_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable space_;
    std::deque<VideoFrame> frames_;
    bool closed_ = false;
    bool receiver_gone_ = false;
};

namespace {

Status encode_frames(VideoSink& sink, FrameQueue& queue) {
    std::optional<int64_t> base;
    int64_t last = -1;
    while (auto frame = queue.pop()) {
        // Sample times count from the first frame. Clock readings of 1000, 1000 and 900 become 0,
        // 1 and 2, since each is at least last + 1; last starts at -1 so that the first can be 0.
        if (!base) base = frame->time;
        // Equal or backward clock readings would break the file's order.
        const int64_t sample_time = std::max(frame->time - *base, last + 1);
        last = sample_time;
        if (auto written = sink.write({frame->bytes.data(), frame->bytes.size()}, sample_time);
            !written)
            return written;
    }
    // Reached only when the queue is closed and empty; after a failed write the sink is not
    // finalised.
    return sink.finalize();
}

}  // namespace

uint32_t bit_rate(uint32_t width, uint32_t height, uint32_t fps) {
    // Computed in double because the product can exceed 32 bits, and clamped before the cast,
    // which is undefined out of range. 1920 × 1080 at 30 gives 9,331,200; 640 × 480 at 10 gives
    // 460,800 and is raised to 1,000,000.
    const double bits =
        ((static_cast<double>(height) * static_cast<double>(width)) * static_cast<double>(fps)) *
        0.15;
    return static_cast<uint32_t>(std::clamp(bits, 1'000'000.0, 4'294'967'295.0));
}

EncoderHandle& EncoderHandle::operator=(EncoderHandle&& other) noexcept {
    if (this != &other) {
        abandon();
        queue_ = std::move(other.queue_);
        result_ = std::move(other.result_);
    }
    return *this;
}

EncoderHandle::~EncoderHandle() { abandon(); }

void EncoderHandle::abandon() noexcept {
    // Letting go of the pointer is not enough: the thread holds the queue too and would wait in
    // pop for ever.
    if (queue_) queue_->close_sender();
    queue_.reset();
}

std::expected<EncoderHandle, std::string> start_encoder(threads::Runner& runner,
                                                        std::unique_ptr<VideoSink> sink,
                                                        uint32_t width, uint32_t height,
                                                        uint32_t fps) {
    auto queue = std::make_shared<FrameQueue>();
    std::promise<Status> reply;
    auto reply_future = reply.get_future();
    std::promise<Status> result;
    auto result_future = result.get_future();
    // Its thread ends on its own once the queue is closed; its result tells when.
    auto started = runner.start_thread(
        "encoder",
        [queue, sink = std::move(sink), width, height, fps, reply = std::move(reply),
         result = std::move(result)]() mutable {
            bool replied = false;
            try {
                if (auto begun = sink->begin(width, height, fps); !begun) {
                    replied = true;
                    reply.set_value(std::unexpected(begun.error()));
                    queue->close_receiver();
                    sink.reset();
                    return result.set_value({});
                }
                replied = true;
                reply.set_value({});
                auto encoded = encode_frames(*sink, *queue);
                // Senders learn at once that nobody takes frames any more.
                queue->close_receiver();
                // The sink is destroyed before the result is set, so it is gone by the time
                // finish_encoder returns.
                sink.reset();
                result.set_value(std::move(encoded));
            } catch (...) {
                queue->close_receiver();
                // No reply (the start reads "Encoder nicht gestartet"), or no result (the
                // finish reads "Encoder abgestürzt").
                (void)replied;
            }
        },
        threads::AtQuit::Waits);
    if (!started) return std::unexpected(std::string("Encoder nicht gestartet"));
    Status begun = std::unexpected(std::string("Encoder nicht gestartet"));
    try {
        // If the thread throws before replying, its promise is destroyed unset and get throws
        // future_error; begun then keeps its preset text.
        begun = reply_future.get();
    } catch (const std::future_error&) {
    }
    if (!begun) return std::unexpected(begun.error());
    return EncoderHandle(std::move(queue), std::move(result_future));
}

Status send_frame(EncoderHandle& encoder, VideoFrame frame) {
    if (!encoder.queue_ || !encoder.queue_->push(std::move(frame)))
        return std::unexpected(std::string("Encoder beendet"));
    return {};
}

Status finish_encoder(EncoderHandle encoder) {
    // Must come before get: unless a write fails, the thread sets its result only once the queue
    // is closed and drained.
    encoder.queue_->close_sender();
    encoder.queue_.reset();
    try {
        return encoder.result_.get();
    } catch (const std::future_error&) {
        return std::unexpected(std::string("Encoder abgestürzt"));
    }
}

}  // namespace kelpmoor_lib::recording
