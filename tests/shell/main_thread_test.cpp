#include "shell/main_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "threads/pool.hpp"

namespace {

namespace shell = kelpmoor_lib::shell;

// One test: the main queue is process-wide and, once ended, stays ended.
TEST(MainThread, OrderInlineRunsAndFailureAfterTheLoopEnded) {
    shell::detail::start_main_queue();
    ASSERT_TRUE(shell::is_main_thread());
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);

    // Inline on the main thread, before the loop even runs.
    auto inline_result = shell::run_on_main([] { return 7; });
    ASSERT_TRUE(inline_result);
    EXPECT_EQ(*inline_result, 7);

    // Posts and a later run_on_main from a worker keep their order.
    std::vector<int> order;
    std::promise<std::expected<int, std::string>> from_worker;
    kelpmoor_lib::threads::run_pooled([&] {
        EXPECT_FALSE(shell::is_main_thread());
        for (int i = 0; i < 100; ++i) shell::post_to_main([&order, i] { order.push_back(i); });
        from_worker.set_value(shell::run_on_main([&] { return static_cast<int>(order.size()); }));
        shell::post_to_main([loop] { g_main_loop_quit(loop); });
    });
    auto seen = from_worker.get_future();
    g_main_loop_run(loop);
    ASSERT_TRUE(seen.get());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);

    // A worker waiting when the loop ends fails instead of hanging.
    std::atomic<bool> waiting{false};
    auto pending = std::async(std::launch::async, [&] {
        waiting = true;
        return shell::run_on_main([] { return 1; });
    });
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it queue its task
    shell::detail::end_main_queue();
    const auto dropped = pending.get();
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error(), shell::kMainLoopEnded);

    // And afterwards nothing is queued at all.
    auto late = std::async(std::launch::async, [] { return shell::run_on_main([] { return 1; }); });
    EXPECT_FALSE(late.get());
    EXPECT_FALSE(shell::post_to_main([] {}));
    g_main_loop_unref(loop);
}

TEST(WorkerPool, TaskExceptionsAreContained) {
    std::promise<void> done;
    kelpmoor_lib::threads::run_pooled([] { throw std::runtime_error("boom"); });
    kelpmoor_lib::threads::run_pooled([&] { done.set_value(); });
    // The pool survived the throwing task.
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
