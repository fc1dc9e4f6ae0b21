#include "threads/runner.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "threads/threads.hpp"

namespace {

// Written to and seen, so the compiler cannot leave the allocation out.
void* touched(void* block, std::size_t size) {
    if (block) std::memset(block, 1, size);
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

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
            auto turn = runner.cpu().line_up(1);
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
    auto first = gate.line_up(1);
    auto second = gate.line_up(1);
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
        auto lone = gate.line_up(1);
        ASSERT_TRUE(lone);
        lone->wait();
    }
    EXPECT_EQ(runs, 0) << "a lone press";

    auto first = gate.line_up(1);
    auto second = gate.line_up(1);
    ASSERT_TRUE(first && second);
    first->wait();
    first.reset();
    EXPECT_EQ(runs, 0) << "a turn of the burst is still present";
    auto third = gate.line_up(1);  // lines up before the burst is over: it belongs to it
    ASSERT_TRUE(third);
    second->wait();
    second.reset();
    EXPECT_EQ(runs, 0) << "a turn of the burst is still present";
    third.reset();
    EXPECT_EQ(runs, 1) << "the burst is over";

    auto later = gate.line_up(1);
    ASSERT_TRUE(later);
    later->wait();
    later.reset();
    EXPECT_EQ(runs, 1) << "a lone press after the burst";
}

TEST(CpuGate, RefusesAPlaceWhenTheMostWaitingAlreadyWait) {
    kelpmoor_lib::threads::CpuGate gate(1, 2);
    auto running = gate.line_up(1);
    ASSERT_TRUE(running);
    running->wait();
    auto a = gate.line_up(1), b = gate.line_up(1);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(gate.line_up(1));
    a.reset();
    EXPECT_TRUE(gate.line_up(1));
}

// Presses of the sizes given line up behind a running turn: what waits never holds more than
// the budget, unless it is one capture alone, and a refused large one keeps no smaller one out.
TEST(CpuGate, WhatWaitsHoldsAtMostTheBudgetUnlessItIsOneCaptureAlone) {
    constexpr std::size_t kBudget = 10;
    struct Case {
        std::vector<std::size_t> sizes;
        std::vector<bool> taken;
    };
    const Case cases[] = {
        {{4, 4, 4}, {true, true, false}}, {{4, 4, 2}, {true, true, true}},
        {{4, 7, 6}, {true, false, true}}, {{25, 1}, {true, false}},
        {{1, 25}, {true, false}},
    };
    for (const auto& [sizes, taken] : cases) {
        SCOPED_TRACE(::testing::PrintToString(sizes));
        kelpmoor_lib::threads::CpuGate gate(1, kBudget);
        auto running = gate.line_up(kBudget);
        ASSERT_TRUE(running);
        running->wait();
        std::vector<kelpmoor_lib::threads::CpuGate::Turn> waiting;
        std::size_t held = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            auto turn = gate.line_up(sizes[i]);
            EXPECT_EQ(turn.has_value(), taken[i]) << "press " << i;
            if (!turn) continue;
            held += sizes[i];
            waiting.push_back(std::move(*turn));
        }
        EXPECT_EQ(gate.waiting_bytes(), held);
    }
}

// A turn gives its bytes back when it starts running or leaves unused; what it holds once its
// picture is read replaces what it lined up with.
TEST(CpuGate, ATurnGivesItsBytesBackOnceItRunsOrLeaves) {
    kelpmoor_lib::threads::CpuGate gate(1, 10);
    auto first = gate.line_up(6);
    ASSERT_TRUE(first);
    first->wait();
    EXPECT_EQ(gate.waiting_bytes(), 0u) << "running";
    auto second = gate.line_up(6);
    ASSERT_TRUE(second);
    EXPECT_FALSE(gate.line_up(6));
    second.reset();
    EXPECT_EQ(gate.waiting_bytes(), 0u) << "left unused";
    auto third = gate.line_up(8);
    ASSERT_TRUE(third);
    EXPECT_FALSE(gate.line_up(8));
    third->hold(2);
    EXPECT_EQ(gate.waiting_bytes(), 2u);
    EXPECT_TRUE(gate.line_up(8)) << "held 2 + 8";
}

// A thread's freed PNG-sized block is not kept in its arena, even after a larger one was freed
// (which raises glibc's own threshold for mapping blocks).
TEST(LargeBlocks, AreMappedOnTheirOwnAfterALargerOneWasFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator is not glibc's";
#endif
    kelpmoor_lib::threads::map_large_blocks();
    std::size_t mapped_before = 0, mapped_while = 0;
    std::thread([&] {
        std::free(touched(std::malloc(std::size_t{8} << 20), std::size_t{8} << 20));
        mapped_before = ::mallinfo2().hblks;
        void* block = touched(std::malloc(std::size_t{3} << 20), std::size_t{3} << 20);
        mapped_while = ::mallinfo2().hblks;
        std::free(block);
    }).join();
    EXPECT_EQ(mapped_while, mapped_before + 1);
}

// An eighth of the machine's memory, within 256 MiB and 1 GiB.
TEST(CpuGate, TheWaitingBudgetIsAShareOfTheMemoryWithinBounds) {
    using kelpmoor_lib::threads::waiting_capture_bytes;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    struct Case {
        std::size_t memory, budget;
    };
    for (const auto [memory, budget] :
         {Case{0, 256 * kMiB}, Case{1024 * kMiB, 256 * kMiB}, Case{4096 * kMiB, 512 * kMiB},
          Case{6144 * kMiB, 768 * kMiB}, Case{65536 * kMiB, 1024 * kMiB}}) {
        EXPECT_EQ(waiting_capture_bytes(memory), budget) << memory / kMiB << " MiB";
    }
    const std::size_t here = waiting_capture_bytes();
    EXPECT_GE(here, 256 * kMiB);
    EXPECT_LE(here, 1024 * kMiB);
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
    // Shared with the threads, which may still be ending when the test is done with them.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int ended = 0;
    };
    auto gate = std::make_shared<Gate>();
    const auto held = [gate] {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->open; });
        ++gate->ended;
        gate->changed.notify_all();
    };
    ASSERT_EQ(running_at_quit(), 0u);
    ASSERT_TRUE(runner.start_thread("cut-off", held));
    EXPECT_EQ(running_at_quit(), 0u);
    ASSERT_TRUE(runner.start_thread("waited", held, AtQuit::Waits));
    EXPECT_EQ(running_at_quit(), 1u);
    EXPECT_FALSE(kelpmoor_lib::threads::wait_at_quit(0ms));
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    EXPECT_TRUE(kelpmoor_lib::threads::wait_at_quit(60s));
    std::unique_lock lock(gate->mutex);
    EXPECT_TRUE(gate->changed.wait_for(lock, 60s, [&] { return gate->ended == 2; }));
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
