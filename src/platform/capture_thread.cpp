/*
 * Grabs frames at a fixed period on a thread of its own and passes them to a handler that the
 * starting thread makes meanwhile. Promises tie the two together: the grabber's result comes back,
 * the handler or null goes in, and the final outcome is kept for stop(). After the start, the
 * session and the loop share only a small block under a mutex, with the halt flag and the callback
 * for an end nobody asked for.
 */
#include "platform/capture_thread.hpp"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <future>
#include <mutex>

#include "threads/runner.hpp"

namespace kelpmoor_lib::platform {
namespace {

using Clock = std::chrono::steady_clock;
using Status = std::expected<void, std::string>;

// What the capture thread shares with its session.
struct Shared {
    // Guards every field below; wake is used with it to cut the wait for the next tick short.
    std::mutex mutex;
    std::condition_variable wake;
    bool halt = false;   // set once, never cleared
    bool ended = false;  // the capture ended by itself
    std::function<void()> on_end;
};

// The capture ended without a halt: whoever waits on the session hears of it.
void report_end(Shared& shared) {
    // Moved out under the lock but called after it, so the callback may use the session's lock. It
    // runs on the capture thread before the outcome is set, so it must not call stop() or destroy
    // the session itself: that would wait for its own thread.
    std::function<void()> told;
    {
        std::lock_guard lock(shared.mutex);
        if (shared.halt) return;
        shared.ended = true;
        told = std::move(shared.on_end);
    }
    if (told) told();
}

class ThreadSession final : public CaptureSession {
  public:
    ThreadSession(std::shared_ptr<Shared> shared, std::future<Status> ended,
                  std::shared_ptr<FrameHandler> handler)
        : shared_(std::move(shared)), ended_(std::move(ended)), handler_(std::move(handler)) {}
    ~ThreadSession() override {
        // The future is spent once stop() has returned, so an explicit stop is not repeated here.
        // Otherwise this blocks until the loop has ended.
        if (ended_.valid()) (void)stop();
    }

    // Waits for the thread's result and returns it, including an error from before the halt. A
    // second call finds the future spent and gets the error below.
    Status stop() override {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->halt = true;
        }
        shared_->wake.notify_all();
        if (!ended_.valid()) return std::unexpected(std::string("Failed to join thread"));
        return ended_.get();
    }
    std::shared_ptr<FrameHandler> handler() const override { return handler_; }
    // The check and the store share report_end's lock, so an end cannot slip between them: the
    // callback is either stored in time or called at once, on the caller's thread.
    void when_ended(std::function<void()> ended) override {
        {
            std::lock_guard lock(shared_->mutex);
            if (!shared_->ended) {
                shared_->on_end = std::move(ended);
                return;
            }
        }
        ended();
    }

  private:
    std::shared_ptr<Shared> shared_;
    std::future<Status> ended_;  // the capture thread's result, set as its last step
    std::shared_ptr<FrameHandler> handler_;
};

Status capture_loop(Shared& shared, Grabber& grabber, FrameHandler& handler,
                    std::chrono::nanoseconds period) {
    // The first tick is now, so the first grab does not wait a period.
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
        // A grab may succeed without a frame; the handler is then skipped and the schedule goes
        // on.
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

// Counts in units of 100 ns: 2 s and 500 ns give 20,000,005.
int64_t monotonic_100ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

// Returns the first tick at or after now on the same grid, dropping missed ones rather than
// catching up in a burst. With a period of 10 ms and 25 ms behind, skipped is 3 and the tick moves
// by 30 ms; at exactly 20 ms behind it is 2, which is now. The period must be above zero.
Clock::time_point next_tick(Clock::time_point next, Clock::time_point now,
                            std::chrono::nanoseconds period) {
    if (next >= now) return next;
    const auto behind = now - next;
    const auto skipped = (behind + period - std::chrono::nanoseconds(1)) / period;
    return next + skipped * period;
}

std::expected<std::unique_ptr<CaptureSession>, std::string> start_capture_thread(
    threads::Runner& runner, GrabberFactory make_grabber, const HandlerFactory& make_handler,
    std::chrono::nanoseconds period) {
    auto shared = std::make_shared<Shared>();
    std::promise<Status> grabber_ready;
    auto grabber_future = grabber_ready.get_future();
    // The handler (with its encoder) is made here while the capture thread connects and warms
    // up: both take a while, and the start is reported only once both are done. None: abort.
    std::promise<std::shared_ptr<FrameHandler>> handler_given;
    auto handler_future = handler_given.get_future();
    // Set when everything of the thread (grabber, handler reference) is gone.
    std::promise<Status> ended;
    auto ended_future = ended.get_future();

    auto started = runner.start_thread(
        "capture",
        [shared, period, make_grabber = std::move(make_grabber),
         grabber_ready = std::move(grabber_ready), handler_future = std::move(handler_future),
         ended = std::move(ended)]() mutable {
            // Tells the catch block whether grabber_ready was dealt with: a promise can be set
            // only once, but if it were never set the starter would not get its answer.
            bool reported = false;
            Status outcome;
            try {
                auto grabber = make_grabber();
                reported = true;
                if (!grabber) {
                    grabber_ready.set_value(std::unexpected(grabber.error()));
                } else {
                    grabber_ready.set_value({});
                    // Blocks until the starting thread has its handler. Null skips the capture and
                    // leaves the outcome a success.
                    if (std::shared_ptr<FrameHandler> handler = handler_future.get()) {
                        outcome = capture_loop(*shared, **grabber, *handler, period);
                        report_end(*shared);
                    }
                }
            } catch (...) {
                // What the thread throws reads as a failed thread.
                outcome = std::unexpected(std::string("Failed to join thread"));
                if (!reported) grabber_ready.set_value(outcome);
            }
            // The grabber and the handler reference belong to the try block, so they are already
            // destroyed when a waiter wakes.
            ended.set_value(std::move(outcome));
        },
        threads::AtQuit::Waits);
    if (!started) return std::unexpected(started.error());

    std::expected<std::shared_ptr<FrameHandler>, std::string> handler =
        std::unexpected(std::string());
    try {
        // Runs on the calling thread. Exceptions become errors, so the code below still answers
        // the waiting thread.
        handler = make_handler();
    } catch (const std::exception& e) {
        handler = std::unexpected(std::string(e.what()));
    } catch (...) {
        handler = std::unexpected(std::string("unbekannter Fehler"));
    }
    Status grabbed = grabber_future.get();
    if (!grabbed || !handler) {
        // The thread ends without capturing; nothing of the start is left running.
        handler_given.set_value(nullptr);
        // Only after the null is given: a thread with a working grabber is blocked on that future,
        // and waiting first would never end. If both sides failed, the grabber's error is the one
        // returned.
        ended_future.wait();
        if (!grabbed) return std::unexpected(grabbed.error());
        return std::unexpected("New handler error: " + handler.error());
    }
    handler_given.set_value(*handler);
    return std::make_unique<ThreadSession>(std::move(shared), std::move(ended_future),
                                           std::move(*handler));
}

}  // namespace kelpmoor_lib::platform
