#include "threads/pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "logging/log.hpp"
#include "threads/threads.hpp"

namespace kelpmoor_lib::threads {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::threads";

class Pool {
  public:
    void push(std::move_only_function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(fn));
            if (idle_ == 0 && threads_ < kMaxThreads) start_thread();
        }
        wake_.notify_one();
    }

  private:
    static constexpr unsigned kMaxThreads = 4;

    // Caller holds mutex_. The quit path ends the process while a task may still run (it waits
    // only for the tasks that hold it), and the pool itself is never destroyed. Without a thread
    // the task waits for the next one that starts.
    void start_thread() {
        if (start(
                "pool", [this] { work(); }, AtQuit::CutOff))
            ++threads_;
    }

    void work() {
        for (;;) {
            std::move_only_function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                --idle_;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            try {
                task();
            } catch (const std::exception& e) {
                KM_LOG_ERROR(kTarget, "task failed: {}", e.what());
            } catch (...) {
                KM_LOG_ERROR(kTarget, "task failed");
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::move_only_function<void()>> tasks_;
    unsigned threads_ = 0;
    unsigned idle_ = 0;
};

Pool& pool() {
    static auto* p = new Pool();
    return *p;
}

}  // namespace

void run_pooled(std::move_only_function<void()> fn, AtQuit at_quit) {
    if (at_quit == AtQuit::CutOff) return pool().push(std::move(fn));
    pool().push([hold = QuitHold(), fn = std::move(fn)]() mutable { fn(); });
}

}  // namespace kelpmoor_lib::threads
