/*
 * Flips each captured frame into a pooled buffer and moves that buffer into the encoder's queue.
 * The factory at the end makes the sink, starts the encoder on it and wraps the result in a
 * handler. One mutex guards the encoder and the frame count, so taking the encoder out waits for a
 * frame being sent, and frames that come later are dropped without an error.
 */
#include "recording/frame_handler.hpp"

#include <cstring>

namespace kelpmoor_lib::recording {

namespace {
// Buffers touched before the start: the one being filled and the one being encoded.
constexpr std::size_t kWarmBuffers = 2;
}  // namespace

void copy_bottom_first(const uint8_t* src, std::size_t pitch, uint32_t width, uint32_t height,
                       uint8_t* dst) {
    const std::size_t row = std::size_t{width} * 4;
    for (uint32_t r = 0; r < height; ++r)
        std::memcpy(dst + std::size_t{r} * row, src + std::size_t{height - 1 - r} * pitch, row);
}

RecordingHandler::RecordingHandler(EncoderHandle encoder, geometry::PixelRect rect)
    : encoder_(std::move(encoder)),
      rect_(rect),
      pool_(BufferPool::create(std::size_t{rect.width} * rect.height * 4, kWarmBuffers)) {}

std::expected<void, std::string> RecordingHandler::handle_frame(const platform::FrameView& frame) {
    // Checked before the copy because the pool's buffers hold exactly rect_'s size. At width 100 a
    // row is 400 bytes, and a smaller pitch would let a row read run into the next one.
    if (frame.width != rect_.width || frame.height != rect_.height || frame.width == 0 ||
        frame.height == 0 || frame.pitch < std::size_t{frame.width} * 4)
        return std::unexpected(std::string("Invalid crop size"));
    std::lock_guard lock(mutex_);
    if (!encoder_) return {};  // stopping
    PooledBuffer buffer = pool_->take();
    copy_bottom_first(frame.pixels, frame.pitch, frame.width, frame.height, buffer.data());
    auto sent = send_frame(*encoder_, {std::move(buffer), frame.time});
    if (sent) ++sent_;
    return sent;
}

uint64_t RecordingHandler::frames_sent() {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::optional<EncoderHandle> RecordingHandler::take_encoder() {
    std::lock_guard lock(mutex_);
    std::optional<EncoderHandle> taken;
    // The swap leaves encoder_ empty. Moving out of the optional would leave it engaged, and
    // handle_frame would send to a moved-from handle.
    taken.swap(encoder_);
    return taken;
}

std::expected<std::shared_ptr<RecordingHandler>, std::string> create_recording_handler(
    threads::Runner& runner, const SinkFactory& make_sink, geometry::PixelRect rect) {
    auto sink = make_sink();
    if (!sink) return std::unexpected(std::string("Encoder nicht gestartet"));
    auto encoder = start_encoder(runner, std::move(sink), rect.width, rect.height, 30);
    if (!encoder) return std::unexpected(encoder.error());
    return std::make_shared<RecordingHandler>(std::move(*encoder), rect);
}

}  // namespace kelpmoor_lib::recording
