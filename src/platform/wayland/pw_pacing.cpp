/*
 * Puts frames on one clock and picks among them by tick. arrived() moves a pts to CLOCK_MONOTONIC
 * by adding the least lag lately seen, then queues the id. An id that pick() or drop_oldest()
 * returns has left the queue and is the caller's again.
 */
#include "platform/wayland/pw_pacing.hpp"

#include <algorithm>

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr int64_t kLagWindow = 1'000'000'000;

}  // namespace

std::optional<int64_t> FramePacer::stream_lag() const {
    if (current_.seen && previous_.seen) return std::min(current_.least, previous_.least);
    if (current_.seen) return current_.least;
    if (previous_.seen) return previous_.least;
    return std::nullopt;
}

void FramePacer::arrived(uint32_t id, std::optional<int64_t> pts, int64_t arrival) {
    if (!started_ || arrival - window_start_ >= kLagWindow) {
        // A window that ended long ago (a still screen since) says nothing of the clocks now.
        previous_ = started_ && arrival - window_start_ < 2 * kLagWindow ? current_ : Lag{};
        current_ = Lag{};
        window_start_ = arrival;
        started_ = true;
    }
    int64_t shown = arrival;
    if (pts) {
        // Noted before stream_lag() is read, so that has a value. With a least lag of 20, pts 1000
        // arriving at 1030 counts as shown at 1020.
        current_.note(arrival - *pts);
        // Never later than its arrival: the least lag is at most this frame's own.
        shown = *pts + *stream_lag();
    }
    queue_.push_back({id, shown});
}

FramePacer::Pick FramePacer::pick(int64_t tick) {
    Pick pick;
    const int64_t until = tick - delay_;
    auto last = queue_.end();
    // The last frame due wins: for until 100 and frames at 80, 95 and 110, 95 is shown, 80 is
    // passed and 110 waits.
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (it->shown <= until) last = it;
    if (last == queue_.end() && !chosen_ && !queue_.empty()) last = queue_.begin();
    if (last == queue_.end()) return pick;
    for (auto it = queue_.begin(); it != last; ++it) pick.passed.push_back(it->id);
    pick.shown = last->id;
    queue_.erase(queue_.begin(), last + 1);
    chosen_ = true;
    return pick;
}

std::optional<uint32_t> FramePacer::drop_oldest() {
    if (queue_.empty()) return std::nullopt;
    const uint32_t id = queue_.front().id;
    queue_.pop_front();
    return id;
}

}  // namespace kelpmoor_lib::platform::wayland
