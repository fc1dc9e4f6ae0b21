#include "threads/runner.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <numeric>
#include <string>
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

// A worker that takes queued work in turn shows the name of the work it runs now, so a thread
// list or a crash report names the capture that is running, not the first one of the burst.
TEST(SystemRunner, AWorkerTakesTheNameOfTheWorkItRuns) {
    SystemRunner runner(1);
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<std::string> seen;
    const auto name = [] {
        char buffer[16] = {};
        ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
    };
    ASSERT_EQ(runner.start_worker("first-work",
                                  [&] {
                                      std::unique_lock lock(mutex);
                                      seen.push_back(name());
                                      changed.wait(lock, [&] { return open; });
                                  }),
              Runner::Start::Started);
    for (const char* later : {"second-work", "a-name-longer-than-fifteen"})
        ASSERT_EQ(runner.start_worker(later,
                                      [&] {
                                          std::lock_guard lock(mutex);
                                          seen.push_back(name());
                                      }),
                  Runner::Start::Started);
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    ASSERT_TRUE(kelpmoor_lib::threads::wait_at_quit(60s));
    EXPECT_EQ(seen, (std::vector<std::string>{"first-work", "second-work", "a-name-longer-t"}));
}

}  // namespace
