#pragma once
// The capture thread behind every frame source: made warm before the start is reported, then
// one grab per tick of a fixed schedule until halted. Late ticks are skipped, never caught up,
// so frames keep the real distances of the clock.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/frame_source.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::platform {

// The grabbing half of a source, owned by its capture thread.
class Grabber {
  public:
    virtual ~Grabber() = default;
    // The frame for this tick (stamped with time), none to skip the tick (the rectangle does
    // not fit the display right now), or an error text that ends the capture.
    virtual std::expected<std::optional<FrameView>, std::string> grab(int64_t time) = 0;
};

// Runs on the capture thread: connects, prepares and warms the grabber, or answers the text
// the start fails with.
using GrabberFactory = std::function<std::expected<std::unique_ptr<Grabber>, std::string>()>;

inline constexpr std::chrono::nanoseconds kFramePeriod{1'000'000'000 / 30};

// Starts the capture thread and waits until it runs (or failed). The handler is made on the
// calling thread while the grabber warms up; its failure (or what it throws) is
// "New handler error: {}", and the capture thread has ended when the start answers it. A
// handler error halts the capture and becomes "Frame handler error: {}" at the stop.
std::expected<std::unique_ptr<CaptureSession>, std::string> start_capture_thread(
    threads::Runner& runner, GrabberFactory make_grabber, const HandlerFactory& make_handler,
    std::chrono::nanoseconds period = kFramePeriod);

// CLOCK_MONOTONIC in 100 ns units.
int64_t monotonic_100ns();

// The first tick after now on the grid next + k × period (k ≥ 0).
std::chrono::steady_clock::time_point next_tick(std::chrono::steady_clock::time_point next,
                                                std::chrono::steady_clock::time_point now,
                                                std::chrono::nanoseconds period);

}  // namespace kelpmoor_lib::platform
