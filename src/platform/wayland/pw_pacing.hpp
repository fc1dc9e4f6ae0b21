#pragma once
// Which of a stream's frames a recording shows at each of its ticks, chosen by when each frame
// was shown rather than when it arrived: a compositor that delivers frames late, several at
// once, still has each placed at its own time. Pure bookkeeping over frame ids; one thread.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace kelpmoor_lib::platform::wayland {

class FramePacer {
  public:
    // delay: how long a frame may arrive after it was shown and still be placed at its time;
    // the recording shows the screen that much later. Times are CLOCK_MONOTONIC nanoseconds.
    explicit FramePacer(int64_t delay) : delay_(delay) {}

    // Frame id came in at arrival; pts is when it was shown in the stream's own clock (none
    // when the stream does not say: then its arrival counts).
    void arrived(uint32_t id, std::optional<int64_t> pts, int64_t arrival);

    struct Pick {
        std::optional<uint32_t> shown;  // the frame for the tick; none: the last one stays
        std::vector<uint32_t> passed;   // frames that no later tick will show, free again
    };
    // The frame shown latest not after tick - delay. Before any was chosen, the first that
    // came in.
    Pick pick(int64_t tick);

    // Gives up the oldest waiting frame (to reuse its memory); none when none waits.
    std::optional<uint32_t> drop_oldest();
    std::size_t waiting() const { return queue_.size(); }

  private:
    struct Waiting {
        uint32_t id;
        int64_t shown;  // in CLOCK_MONOTONIC
    };
    struct Lag {
        int64_t least = 0;
        bool seen = false;
        void note(int64_t lag) {
            if (!seen || lag < least) least = lag;
            seen = true;
        }
    };
    std::optional<int64_t> stream_lag() const;

    int64_t delay_;
    std::deque<Waiting> queue_;  // in order of arrival
    bool chosen_ = false;
    // The least arrival - pts seen in this and the last window: the stream's clock against
    // ours, the delivery's own delay excluded. Two windows follow a slow drift of the clocks.
    Lag current_, previous_;
    int64_t window_start_ = 0;
    bool started_ = false;
};

}  // namespace kelpmoor_lib::platform::wayland
