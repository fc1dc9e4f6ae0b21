#include "platform/capture_thread.hpp"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace kelpmoor_lib::platform {
namespace {

using Clock = std::chrono::steady_clock;
using Status = std::expected<void, std::string>;

// What the capture thread shares with its session.
struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool halt = false;  // set once, never cleared
};

class ThreadSession final : public CaptureSession {
  public:
    ThreadSession(std::shared_ptr<Shared> shared, std::thread thread, std::future<Status> result,
                  std::shared_ptr<FrameHandler> handler)
        : shared_(std::move(shared)),
          thread_(std::move(thread)),
          result_(std::move(result)),
          handler_(std::move(handler)) {}
    ~ThreadSession() override {
        if (thread_.joinable()) (void)stop();
    }

    Status stop() override {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->halt = true;
        }
        shared_->wake.notify_all();
        if (thread_.joinable()) thread_.join();
        if (!result_.valid()) return std::unexpected(std::string("Failed to join thread"));
        return result_.get();
    }
    std::shared_ptr<FrameHandler> handler() const override { return handler_; }

  private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::future<Status> result_;
    std::shared_ptr<FrameHandler> handler_;
};

Status capture_loop(Shared& shared, Grabber& grabber, FrameHandler& handler,
                    std::chrono::nanoseconds period) {
    auto next = Clock::now();
    for (;;) {
        {
            std::unique_lock lock(shared.mutex);
            shared.wake.wait_until(lock, next, [&] { return shared.halt; });
            if (shared.halt) return {};
        }
        const int64_t time = monotonic_100ns();
        auto frame = grabber.grab(time);
        if (!frame) return std::unexpected(frame.error());
        if (*frame) {
            // Frames arriving after the halt are ignored.
            bool halted;
            {
                std::lock_guard lock(shared.mutex);
                halted = shared.halt;
            }
            if (halted) return {};
            if (auto handled = handler.handle_frame(**frame); !handled)
                return std::unexpected("Frame handler error: " + handled.error());
        }
        next = next_tick(next + period, Clock::now(), period);
    }
}

}  // namespace

int64_t monotonic_100ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

Clock::time_point next_tick(Clock::time_point next, Clock::time_point now,
                            std::chrono::nanoseconds period) {
    if (next >= now) return next;
    const auto behind = now - next;
    const auto skipped = (behind + period - std::chrono::nanoseconds(1)) / period;
    return next + skipped * period;
}

std::expected<std::unique_ptr<CaptureSession>, std::string> start_capture_thread(
    GrabberFactory make_grabber, const HandlerFactory& make_handler,
    std::chrono::nanoseconds period) {
    auto shared = std::make_shared<Shared>();
    std::promise<Status> grabber_ready;
    auto grabber_future = grabber_ready.get_future();
    // The handler (with its encoder) is made here while the capture thread connects and warms
    // up: both take a while, and the start is reported only once both are done. None: abort.
    std::promise<std::shared_ptr<FrameHandler>> handler_given;
    auto handler_future = handler_given.get_future();
    std::promise<Status> result;
    auto result_future = result.get_future();

    std::thread thread;
    try {
        thread = std::thread([shared, period, make_grabber = std::move(make_grabber),
                              grabber_ready = std::move(grabber_ready),
                              handler_future = std::move(handler_future),
                              result = std::move(result)]() mutable {
            bool reported = false;
            try {
                auto grabber = make_grabber();
                reported = true;
                if (!grabber) {
                    grabber_ready.set_value(std::unexpected(grabber.error()));
                    return result.set_value({});
                }
                grabber_ready.set_value({});
                std::shared_ptr<FrameHandler> handler = handler_future.get();
                if (!handler) return result.set_value({});
                result.set_value(capture_loop(*shared, **grabber, *handler, period));
            } catch (...) {
                // An exception must not leave the thread; it reads as a failed thread.
                const std::string text = "Failed to join thread";
                try {
                    if (!reported) grabber_ready.set_value(std::unexpected(text));
                    result.set_value(std::unexpected(text));
                } catch (const std::future_error&) {
                }
            }
        });
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }

    auto handler = make_handler();
    Status grabbed = grabber_future.get();
    if (!grabbed || !handler) {
        handler_given.set_value(nullptr);
        thread.join();
        if (!grabbed) return std::unexpected(grabbed.error());
        return std::unexpected("New handler error: " + handler.error());
    }
    handler_given.set_value(*handler);
    return std::make_unique<ThreadSession>(std::move(shared), std::move(thread),
                                           std::move(result_future), std::move(*handler));
}

}  // namespace kelpmoor_lib::platform
