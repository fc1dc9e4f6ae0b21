#include "threads/runner.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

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

// A burst of presses: no more turns at once than the limit, each further one waits its turn,
// and every one runs, the earliest first.
TEST(CpuGate, ABurstRunsAtMostTheLimitAtOnceEveryOneInOrder) {
    struct Case {
        std::size_t limit, burst;
    };
    for (const auto [limit, burst] : {Case{1, 6}, Case{3, 8}}) {
        SCOPED_TRACE(limit);
        SystemRunner runner(limit);
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t running = 0, most = 0;
        bool open = false;
        std::vector<std::size_t> started;
        for (std::size_t i = 0; i < burst; ++i) {
            // Lined up in press order, as the presses' workers do before they read the screen.
            auto turn = runner.cpu().line_up();
            ASSERT_TRUE(turn);
            const auto start =
                runner.start_worker("burst", [&, i, turn = std::move(*turn)]() mutable {
                    turn.wait();
                    std::unique_lock lock(mutex);
                    started.push_back(i);
                    most = std::max(most, ++running);
                    changed.notify_all();
                    changed.wait(lock, [&] { return open; });
                    --running;
                });
            ASSERT_EQ(start, Runner::Start::Started);
        }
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

// A place left before its turn came (a capture that failed to read the screen) holds nobody.
TEST(CpuGate, ATurnLeftUnusedLetsTheNextOneRun) {
    kelpmoor_lib::threads::CpuGate gate(1, 4);
    auto first = gate.line_up();
    auto second = gate.line_up();
    ASSERT_TRUE(first && second);
    first.reset();
    second->wait();  // would wait for ever behind the first
    SUCCEED();
}

// What only a burst needed is dropped once its last turn has left, not while one is present, and
// not after a lone press (whose buffers the next press reuses).
TEST(CpuGate, TheAfterBurstHookRunsOnceTheLastTurnOfABurstHasLeft) {
    int runs = 0;
    kelpmoor_lib::threads::CpuGate gate(1, 4, [&runs] { ++runs; });
    {
        auto lone = gate.line_up();
        ASSERT_TRUE(lone);
        lone->wait();
    }
    EXPECT_EQ(runs, 0) << "a lone press";

    auto first = gate.line_up();
    auto second = gate.line_up();
    ASSERT_TRUE(first && second);
    first->wait();
    first.reset();
    EXPECT_EQ(runs, 0) << "a turn of the burst is still present";
    auto third = gate.line_up();  // lines up before the burst is over: it belongs to it
    ASSERT_TRUE(third);
    second->wait();
    second.reset();
    EXPECT_EQ(runs, 0) << "a turn of the burst is still present";
    third.reset();
    EXPECT_EQ(runs, 1) << "the burst is over";

    auto later = gate.line_up();
    ASSERT_TRUE(later);
    later->wait();
    later.reset();
    EXPECT_EQ(runs, 1) << "a lone press after the burst";
}

TEST(CpuGate, RefusesAPlaceWhenTheMostWaitingAlreadyWait) {
    kelpmoor_lib::threads::CpuGate gate(1, 2);
    auto running = gate.line_up();
    ASSERT_TRUE(running);
    running->wait();
    auto a = gate.line_up(), b = gate.line_up();
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(gate.line_up());
    a.reset();
    EXPECT_TRUE(gate.line_up());
}

// The limit follows the CPUs the process may use, not the machine's: a program confined to
// one CPU (taskset, a container's cpuset) runs one heavy turn at a time.
TEST(CpuGate, TheLimitFollowsTheCpusTheProcessMayUse) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int one = 0;
    while (!CPU_ISSET(one, &before)) ++one;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(one, &only);
    ASSERT_EQ(::sched_setaffinity(0, sizeof only, &only), 0);
    const auto usable = kelpmoor_lib::threads::usable_cpus();
    SystemRunner runner;
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(usable, 1u);
    EXPECT_EQ(runner.cpu().limit(), 1u);
}

// Every worker shows the name of its work, so a thread list or a crash report names the
// capture that is running.
TEST(SystemRunner, EveryWorkerIsNamedByItsWork) {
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
    std::ranges::sort(seen);  // side by side, in any order
    EXPECT_EQ(seen, (std::vector<std::string>{"a-name-longer-t", "first-work", "second-work"}));
}

// A thread of its own that quit waits for (a recording's encoder) counts for the quit until it
// ends, though the runner is closed to new workers; one quit does not wait for never counts.
TEST(SystemRunner, QuitWaitsForAWaitedThreadStartedAfterTheCloseAndNeverForACutOffOne) {
    using kelpmoor_lib::threads::AtQuit;
    using kelpmoor_lib::threads::running_at_quit;
    SystemRunner runner(1);
    runner.close();
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    const auto held = [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
    };
    ASSERT_EQ(running_at_quit(), 0u);
    ASSERT_TRUE(runner.start_thread("cut-off", held));
    EXPECT_EQ(running_at_quit(), 0u);
    ASSERT_TRUE(runner.start_thread("waited", held, AtQuit::Waits));
    EXPECT_EQ(running_at_quit(), 1u);
    EXPECT_FALSE(kelpmoor_lib::threads::wait_at_quit(0ms));
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    EXPECT_TRUE(kelpmoor_lib::threads::wait_at_quit(60s));
}

// A joined thread runs under its name and is done once joined.
TEST(SystemRunner, AJoinedThreadIsNamedAndDoneWhenJoined) {
    SystemRunner runner(1);
    std::string name;
    auto thread = runner.start_joined("engine-thread", [&] {
        char buffer[16] = {};
        ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
        name = buffer;
    });
    ASSERT_TRUE(thread) << thread.error();
    thread->join();
    EXPECT_EQ(name, "engine-thread");
}

}  // namespace
