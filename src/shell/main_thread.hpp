#pragma once
// The main loop is the only place where GTK and WebKit are touched. Workers hand work to it
// here: post_to_main never waits, run_on_main waits for the result (inline on the main thread).

#include <cassert>
#include <expected>
#include <functional>
#include <future>
#include <string>
#include <type_traits>
#include <utility>

#include "threads/lock_mark.hpp"

namespace kelpmoor_lib::shell {

using MainTask = std::move_only_function<void()>;

// The text of a run_on_main that could not run because the main loop has ended.
inline constexpr std::string_view kMainLoopEnded = "main loop has ended";

// True on the thread that runs the main loop. Any thread.
bool is_main_thread();

// Queues fn for the main loop, in FIFO order with every other queued task. Never waits.
// Returns false (fn is dropped unrun) once the main loop has ended. Any thread.
bool post_to_main(MainTask fn);

// Runs fn on the main loop and waits for its result; runs inline on the main thread. Fails
// with kMainLoopEnded instead of hanging when the loop has ended or ends before fn ran.
// An exception of fn reaches the caller. Never call while holding a program lock (debug
// builds stop there).
template <class F>
auto run_on_main(F&& fn) -> std::expected<std::invoke_result_t<F&>, std::string> {
    using R = std::invoke_result_t<F&>;
    if (is_main_thread()) {
        if constexpr (std::is_void_v<R>) {
            fn();
            return {};
        } else {
            return fn();
        }
    }
    assert(threads::held_program_locks() == 0 && "waiting for the main loop under a program lock");
    std::packaged_task<R()> task(std::forward<F>(fn));
    auto result = task.get_future();
    if (!post_to_main([t = std::move(task)]() mutable { t(); }))
        return std::unexpected(std::string(kMainLoopEnded));
    try {
        if constexpr (std::is_void_v<R>) {
            result.get();
            return {};
        } else {
            return result.get();
        }
    } catch (const std::future_error&) {  // dropped unrun: the loop ended meanwhile
        return std::unexpected(std::string(kMainLoopEnded));
    }
}

namespace detail {
// Makes the calling thread the main thread and opens the queue (called when the app is built).
void start_main_queue();
// Closes the queue: queued tasks are dropped unrun, so their waiters fail. Main thread.
void end_main_queue();
}  // namespace detail

}  // namespace kelpmoor_lib::shell
