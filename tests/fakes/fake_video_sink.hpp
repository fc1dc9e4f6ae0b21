#pragma once
// A video sink for tests: keeps the frames it was given in a shared log, can fail its start
// or a write, and can be slowed by a gate that lets only so many writes through.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/video_sink.hpp"

namespace kelpmoor_test {

struct SinkLog {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int64_t> times;
    bool finalized = false;
    int finalizations = 0;
    std::atomic<int> gate_open{1 << 30};  // writes allowed before blocking
};

class FakeVideoSink final : public kelpmoor_lib::platform::VideoSink {
  public:
    using Status = kelpmoor_lib::platform::SinkStatus;

    // begin_error: the start fails with it; fail_at: the write of that frame fails.
    explicit FakeVideoSink(std::shared_ptr<SinkLog> log = std::make_shared<SinkLog>(),
                           std::optional<std::string> begin_error = {}, int fail_at = -1)
        : log_(std::move(log)), begin_error_(std::move(begin_error)), fail_at_(fail_at) {}
    Status begin(uint32_t, uint32_t, uint32_t) override {
        if (begin_error_) return std::unexpected(*begin_error_);
        return {};
    }
    Status write(std::span<const uint8_t> bgrx, int64_t sample_time) override {
        while (log_->gate_open.load() <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        log_->gate_open.fetch_sub(1);
        std::lock_guard lock(log_->mutex);
        if (static_cast<int>(log_->frames.size()) == fail_at_)
            return std::unexpected(std::string("No space left on device"));
        log_->frames.emplace_back(bgrx.begin(), bgrx.end());
        log_->times.push_back(sample_time);
        return {};
    }
    Status finalize() override {
        std::lock_guard lock(log_->mutex);
        log_->finalized = true;
        ++log_->finalizations;
        return {};
    }

  private:
    std::shared_ptr<SinkLog> log_;
    std::optional<std::string> begin_error_;
    int fail_at_;
};

}  // namespace kelpmoor_test
