#pragma once
// A frame source for tests: frames drawn from a known pattern on a fast schedule, with padded
// rows or a failing start when asked.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/frame_source.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::platform::fake {

struct FakeFrameOptions {
    std::size_t row_padding = 0;  // bytes after every row
    std::chrono::nanoseconds period = std::chrono::milliseconds(1);
    std::optional<std::string> start_error = std::nullopt;  // the grabber fails to start with it
    uint64_t max_frames = UINT64_MAX;                       // ticks after these are skipped
    std::optional<std::string> unavailable = std::nullopt;  // what available() answers
    // After this many frames the next grab fails with this text (the source gave up).
    std::optional<std::pair<uint64_t, std::string>> fail_after = std::nullopt;
};

// Pixel (x, y) of frame n: B = x, G = y, R = n, X = 0 (each modulo 256).
inline std::array<uint8_t, 4> fake_pixel(uint64_t n, uint32_t x, uint32_t y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(n), 0};
}

class FakeFrameSource final : public FrameSource {
  public:
    // Its capture threads start through runner.
    explicit FakeFrameSource(threads::Runner& runner, FakeFrameOptions options = {})
        : runner_(runner), options_(std::move(options)) {}

    std::expected<void, std::string> available() override {
        if (options_.unavailable) return std::unexpected(*options_.unavailable);
        return {};
    }

    std::expected<std::unique_ptr<CaptureSession>, std::string> start(
        uint32_t display_id, geometry::PixelRect rect, HandlerFactory make_handler) override;

    uint64_t frames_delivered() const { return delivered_->load(); }
    // Capture threads that have ended (their grabber is gone).
    int captures_ended() const { return ended_->load(); }
    std::optional<geometry::PixelRect> last_rect() const {
        std::lock_guard lock(mutex_);
        return last_rect_;
    }
    int starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }

  private:
    threads::Runner& runner_;
    FakeFrameOptions options_;
    std::shared_ptr<std::atomic<uint64_t>> delivered_ = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<std::atomic<int>> ended_ = std::make_shared<std::atomic<int>>(0);
    mutable std::mutex mutex_;
    std::optional<geometry::PixelRect> last_rect_;
    int starts_ = 0;
};

}  // namespace kelpmoor_lib::platform::fake
