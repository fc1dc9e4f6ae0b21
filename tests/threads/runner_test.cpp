#include "threads/runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <numeric>
#include <vector>

#include "threads/threads.hpp"

namespace {

using kelpmoor_lib::threads::Runner;
using kelpmoor_lib::threads::SystemRunner;
using namespace std::chrono_literals;

// A burst of presses: no more workers at once than the limit, each further one waits its turn,
// and every one runs, the earliest first.
TEST(SystemRunner, ABurstRunsAtMostTheLimitAtOnceEveryOneInOrder) {
    struct Case {
        std::size_t limit, burst;
    };
    for (const auto [limit, burst] : {Case{1, 6}, Case{3, 12}}) {
        SCOPED_TRACE(limit);
        SystemRunner runner(limit);
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t running = 0, most = 0;
        bool open = false;
        std::vector<std::size_t> started;
        for (std::size_t i = 0; i < burst; ++i) {
            const auto start = runner.start_worker("burst", [&, i] {
                std::unique_lock lock(mutex);
                started.push_back(i);
                most = std::max(most, ++running);
                changed.notify_all();
                changed.wait(lock, [&] { return open; });
                --running;
            });
            ASSERT_EQ(start, Runner::Start::Started);
        }
        // Held at the gate, the first ones keep every other press waiting: one thread each.
        EXPECT_LE(kelpmoor_lib::threads::running_at_quit(), limit);
        std::vector<std::size_t> first;
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, 30s, [&] { return started.size() >= limit; });
            first = started;
            open = true;
        }
        changed.notify_all();
        ASSERT_TRUE(kelpmoor_lib::threads::wait_at_quit(60s));

        std::ranges::sort(first);
        std::vector<std::size_t> earliest(limit);
        std::iota(earliest.begin(), earliest.end(), 0);
        EXPECT_EQ(first, earliest);
        EXPECT_EQ(most, limit);
        ASSERT_EQ(started.size(), burst);
        if (limit == 1) {
            EXPECT_TRUE(std::ranges::is_sorted(started));
        }
        std::ranges::sort(started);
        EXPECT_EQ(std::ranges::adjacent_find(started), started.end());
    }
}

}  // namespace
