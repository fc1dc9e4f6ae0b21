// The choice of a stream's frame for each recording tick, from arrival and presentation times.

#include "platform/wayland/pw_pacing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using kelpmoor_lib::platform::wayland::FramePacer;

// Plays timed lists of frame arrivals and ticks into a FramePacer and checks which frame each tick
// shows and which it gives up. The pacer places a frame on our clock by its presentation time plus
// the lag between the clocks, and a tick shows the latest frame placed at least the delay before
// it. Times in the tables are milliseconds; this turns them into the nanoseconds the pacer is
// given.
constexpr int64_t ms(int64_t value) { return value * 1'000'000; }

// Either a frame coming in (id, its presentation time in ms of the stream's clock, if any) or a
// tick with the frame it shows (none: the last stays) and those it gives up.
struct Event {
    int64_t at;  // ms
    uint32_t id = 0;
    std::optional<int64_t> pts;
    bool tick = false;
    std::optional<uint32_t> shown;
    std::vector<uint32_t> passed;
};

Event frame(int64_t at, uint32_t id, std::optional<int64_t> pts) {
    return {at, id, pts, false, std::nullopt, {}};
}
Event tick(int64_t at, std::optional<uint32_t> shown, std::vector<uint32_t> passed = {}) {
    return {at, 0, std::nullopt, true, shown, std::move(passed)};
}

struct PaceCase {
    const char* name;
    int64_t delay;      // ms
    int64_t pts_clock;  // the stream's clock minus ours, ms
    std::vector<Event> events;
};

TEST(FramePacer, ShowsTheFrameShownLatestBeforeEachTick) {
    // In the late burst, frame 1 sets the lag: shown at 0, here at 5. Frames 2 and 3 both come at
    // 90 but are placed at 38 and 71. The tick at 106 looks back 50 to 56 and takes frame 2; the
    // one at 140 looks back to 90 and takes frame 3.
    const PaceCase cases[] = {
        {"steady: one frame a tick",
         20,
         7000,
         {frame(5, 1, 0), tick(30, 1), frame(38, 2, 33), tick(63, 2), frame(71, 3, 66),
          tick(96, 3)}},
        {"a late burst is placed by when each was shown, not when it came",
         50,
         7000,
         {frame(5, 1, 0), tick(40, 1), tick(73, std::nullopt), frame(90, 2, 33), frame(90, 3, 66),
          tick(106, 2), tick(140, 3)}},
        {"the stream's clock behind ours",
         50,
         -3000,
         {frame(5, 1, 0), tick(40, 1), frame(90, 2, 33), frame(90, 3, 66), tick(106, 2),
          tick(140, 3)}},
        {"a still screen keeps the last frame",
         20,
         0,
         {frame(5, 1, 0), tick(30, 1), tick(63, std::nullopt), tick(96, std::nullopt)}},
        {"no presentation times: the arrival counts",
         20,
         0,
         {frame(5, 1, std::nullopt), tick(30, 1), frame(38, 2, std::nullopt),
          frame(50, 3, std::nullopt), tick(63, 2), tick(96, 3)}},
        {"the first frame shows at once, however fresh",
         50,
         0,
         {frame(5, 1, 0), frame(6, 2, 1), tick(7, 1), tick(40, std::nullopt), tick(57, 2)}},
        {"a faster stream: frames between ticks are given up",
         10,
         500,
         {frame(1, 1, 0), frame(18, 2, 17), frame(35, 3, 34), frame(52, 4, 51),
          tick(62, 4, {1, 2, 3}), frame(69, 5, 68), frame(86, 6, 85), tick(96, 6, {5})}},
        {"after a still screen the clocks are measured anew",
         10,
         0,
         {frame(5, 1, 0), tick(20, 1), frame(2500, 2, 2475), frame(2533, 3, 2508), tick(2540, 2),
          tick(2575, 3)}},
        {"a first frame delivered late does not hold back the ones after it",
         20,
         0,
         {frame(30, 1, 0), tick(35, 1), frame(38, 2, 33), tick(63, 2)}},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The pacer carries the measured lag and the waiting frames from event to event, so each
        // case needs a fresh one and its events in order of time.
        FramePacer pacer(ms(c.delay));
        for (const Event& e : c.events) {
            SCOPED_TRACE(e.at);
            if (!e.tick) {
                // The clock difference is added to the presentation times alone. The picks must
                // not depend on it, as only the lag against the arrivals matters.
                pacer.arrived(
                    e.id, e.pts ? std::optional<int64_t>(ms(*e.pts + c.pts_clock)) : std::nullopt,
                    ms(e.at));
                continue;
            }
            const FramePacer::Pick pick = pacer.pick(ms(e.at));
            EXPECT_EQ(pick.shown, e.shown);
            EXPECT_EQ(pick.passed, e.passed);
        }
    }
}

TEST(FramePacer, GivesUpTheOldestWaitingFrameForItsMemory) {
    FramePacer pacer(ms(50));
    // With nothing waiting there is nothing to give up, and the answer is empty.
    EXPECT_EQ(pacer.drop_oldest(), std::nullopt);
    pacer.arrived(1, ms(0), ms(1));
    pacer.arrived(2, ms(17), ms(18));
    EXPECT_EQ(pacer.drop_oldest(), 1u);
    EXPECT_EQ(pacer.waiting(), 1u);
    // Frame 2 is far younger than the 50 ms delay, yet it shows: dropping frame 1 did not count as
    // showing one, so the first frame is still due at once.
    EXPECT_EQ(pacer.pick(ms(20)).shown, 2u);
}

}  // namespace
