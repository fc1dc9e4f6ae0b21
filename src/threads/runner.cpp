#include "threads/runner.hpp"

#include <malloc.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "threads/pool.hpp"
#include "threads/threads.hpp"

namespace kelpmoor_lib::threads {

SystemRunner::SystemRunner(std::size_t max_workers)
    : max_workers_(std::max<std::size_t>(1, max_workers)) {}

std::size_t SystemRunner::cores() { return std::thread::hardware_concurrency(); }

Runner::Start SystemRunner::start_worker(std::string_view name,
                                         std::move_only_function<void()> work) {
    // Counted under the lock, so a quit that closes and then waits sees every worker started.
    std::lock_guard lock(mutex_);
    if (closed_) return Start::Closed;
    queued_.push_back({std::string(name), std::move(work)});
    if (workers_ >= max_workers_) return Start::Started;
    if (start(
            name, [this] { serve(); }, AtQuit::Waits)) {
        most_workers_ = std::max(most_workers_, ++workers_);
        return Start::Started;
    }
    // A running worker takes it in turn; with none, it cannot run.
    if (workers_ > 0) return Start::Started;
    queued_.pop_back();
    return Start::NoThread;
}

void SystemRunner::serve() {
    for (;;) {
        Queued work;
        {
            std::lock_guard lock(mutex_);
            if (queued_.empty()) {
                if (--workers_ > 0) return;
                // One press at a time reuses what the last left in the allocator; only work
                // side by side leaves more behind.
                if (std::exchange(most_workers_, 0) < 2) return;
                break;
            }
            work = std::move(queued_.front());
            queued_.pop_front();
        }
        // A worker serves whatever is queued: it shows the name of the work it runs now.
        name_this_thread(work.name);
        run_caught(work.name, work.fn);
    }
    // The last worker of a burst is done and its captures' buffers are freed: give the memory
    // back to the system, which the allocator would otherwise keep.
    ::malloc_trim(0);
}

std::expected<void, std::string> SystemRunner::start_thread(std::string_view name,
                                                            std::move_only_function<void()> fn) {
    return start(name, std::move(fn), AtQuit::CutOff);
}

std::expected<void, std::string> SystemRunner::start_after(std::string_view name,
                                                           std::chrono::milliseconds delay,
                                                           std::move_only_function<void()> fn) {
    return start(
        name,
        [delay, fn = std::move(fn)]() mutable {
            std::this_thread::sleep_for(delay);
            fn();
        },
        AtQuit::CutOff);
}

void SystemRunner::run_pooled(std::move_only_function<void()> task) {
    threads::run_pooled(std::move(task));
}

void SystemRunner::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

}  // namespace kelpmoor_lib::threads
