/*
 * Hands each request to the matching source of threads: a detached one through start, a joined one
 * through JoinedThread, or the pool. Only start_worker checks closed_, so the other calls still
 * start threads after close(). A quit calls close() first and waits afterwards: each worker is
 * counted before the lock is released, so none slips in behind the wait.
 */
#include "threads/runner.hpp"

#include <thread>
#include <utility>

#include "threads/pool.hpp"

namespace kelpmoor_lib::threads {

SystemRunner::SystemRunner(std::size_t cpu_limit, std::function<void()> after_burst)
    : cpu_(cpu_limit, waiting_capture_bytes(), std::move(after_burst)) {}

Runner::Start SystemRunner::start_worker(std::string_view name,
                                         std::move_only_function<void()> work) {
    // Started under the lock, so a quit that closes and then waits sees every worker started.
    std::lock_guard lock(mutex_);
    if (closed_) return Start::Closed;
    // The system's error text is dropped here; the caller learns just NoThread.
    if (!start(name, std::move(work), AtQuit::Waits)) return Start::NoThread;
    return Start::Started;
}

std::expected<void, std::string> SystemRunner::start_thread(std::string_view name,
                                                            std::move_only_function<void()> fn,
                                                            AtQuit at_quit) {
    return start(name, std::move(fn), at_quit);
}

std::expected<JoinedThread, std::string> SystemRunner::start_joined(
    std::string_view name, std::move_only_function<void()> fn) {
    return JoinedThread::start(name, std::move(fn));
}

std::expected<void, std::string> SystemRunner::start_after(std::string_view name,
                                                           std::chrono::milliseconds delay,
                                                           std::move_only_function<void()> fn) {
    return start(
        name,
        [delay, fn = std::move(fn)]() mutable {
            // Slept on the new thread, so the caller returns at once. A quit during the delay ends
            // the process without running fn.
            std::this_thread::sleep_for(delay);
            fn();
        },
        AtQuit::CutOff);
}

void SystemRunner::run_pooled(std::move_only_function<void()> task, AtQuit at_quit) {
    // Qualified, as the plain name would find this class's own member.
    threads::run_pooled(std::move(task), at_quit);
}

void SystemRunner::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

}  // namespace kelpmoor_lib::threads
