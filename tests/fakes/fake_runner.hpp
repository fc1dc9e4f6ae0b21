#pragma once
// A runner for tests: every worker, thread and pool task waits in its queue until the test
// runs it, so a test decides what has happened so far. Running a queue also runs what the
// work queued meanwhile. Joined threads (an engine pool's, an event loop) run for real, as
// their owners join them; image bands run on the calling thread (or on the crew a benchmark
// hands over with run_bands_on).

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "threads/runner.hpp"

namespace kelpmoor_test {

class FakeRunner final : public kelpmoor_lib::threads::Runner {
  public:
    using Task = std::move_only_function<void()>;

    FakeRunner() = default;
    // The gate captures line up at: limit turns at once, waiting_bytes held by those that wait.
    FakeRunner(std::size_t limit, std::size_t waiting_bytes) : cpu_(limit, waiting_bytes) {}

    Start start_worker(std::string_view, Task work) override {
        std::lock_guard lock(mutex_);
        if (closed) return Start::Closed;
        if (no_thread) return Start::NoThread;
        workers_.push_back(std::move(work));
        return Start::Started;
    }
    using Runner::start_thread;
    std::expected<void, std::string> start_thread(std::string_view, Task fn,
                                                  kelpmoor_lib::threads::AtQuit at_quit) override {
        std::lock_guard lock(mutex_);
        if (no_thread) return std::unexpected(std::string("Resource temporarily unavailable"));
        threads_.push_back(std::move(fn));
        threads_at_quit_.push_back(at_quit);
        return {};
    }
    std::expected<kelpmoor_lib::threads::JoinedThread, std::string> start_joined(
        std::string_view name, Task fn) override {
        {
            std::lock_guard lock(mutex_);
            if (no_thread) return std::unexpected(std::string("Resource temporarily unavailable"));
            ++joined_;
        }
        return kelpmoor_lib::threads::JoinedThread::start(name, std::move(fn));
    }
    std::expected<void, std::string> start_after(std::string_view, std::chrono::milliseconds delay,
                                                 Task fn) override {
        std::lock_guard lock(mutex_);
        if (no_thread) return std::unexpected(std::string("Resource temporarily unavailable"));
        delays_.push_back(delay);
        delayed_.push_back(std::move(fn));
        return {};
    }
    using Runner::run_pooled;
    void run_pooled(Task task, kelpmoor_lib::threads::AtQuit at_quit) override {
        std::lock_guard lock(mutex_);
        pooled_.push_back(std::move(task));
        pooled_at_quit_.push_back(at_quit);
    }
    kelpmoor_lib::threads::CpuGate& cpu() override { return cpu_; }
    kelpmoor_lib::threads::Bands& bands() override { return bands_; }

    // Runs the oldest queued delayed task alone (one watchdog of several); false when none.
    bool run_next_delayed() {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (delayed_.empty()) return false;
            task = std::move(delayed_.front());
            delayed_.pop_front();
        }
        task();
        return true;
    }
    // Run the queued work of one kind, oldest first, until none is left.
    void run_workers() { drain(workers_); }
    void run_threads() { drain(threads_); }
    void run_delayed() { drain(delayed_); }
    void run_pooled_tasks() { drain(pooled_); }
    // Everything, until nothing is queued anywhere.
    void run_all() {
        while (queued() > 0) {
            run_pooled_tasks();
            run_workers();
            run_threads();
            run_delayed();
        }
    }

    std::size_t workers() const { return size(workers_); }
    std::size_t threads() const { return size(threads_); }
    std::size_t delayed() const { return size(delayed_); }
    std::size_t pooled() const { return size(pooled_); }
    std::size_t queued() const { return workers() + threads() + delayed() + pooled(); }
    // What quit does about each pool task asked for so far, in order.
    std::vector<kelpmoor_lib::threads::AtQuit> pooled_at_quit() const {
        std::lock_guard lock(mutex_);
        return pooled_at_quit_;
    }
    // What quit does about each own thread asked for so far, in order.
    std::vector<kelpmoor_lib::threads::AtQuit> threads_at_quit() const {
        std::lock_guard lock(mutex_);
        return threads_at_quit_;
    }
    // How many joined threads were started.
    std::size_t joined() const {
        std::lock_guard lock(mutex_);
        return joined_;
    }
    // How many band jobs ran, each on the calling thread.
    std::size_t band_jobs() const { return bands_.jobs.load(); }
    // Band jobs from now on run on crew (a benchmark's, as in the running program); it must
    // outlive them.
    void run_bands_on(kelpmoor_lib::threads::Bands& crew) { bands_.crew = &crew; }
    std::vector<std::chrono::milliseconds> delays() const {
        std::lock_guard lock(mutex_);
        return delays_;
    }
    // Takes the oldest queued thread or worker out, for a test that runs it on a thread of its
    // own.
    Task take_thread() { return take(threads_); }
    Task take_worker() { return take(workers_); }

    bool closed = false;     // start_worker answers Closed
    bool no_thread = false;  // nothing can be started

  private:
    Task take(std::deque<Task>& q) {
        std::lock_guard lock(mutex_);
        Task t = std::move(q.front());
        q.pop_front();
        return t;
    }
    std::size_t size(const std::deque<Task>& q) const {
        std::lock_guard lock(mutex_);
        return q.size();
    }
    void drain(std::deque<Task>& q) {
        for (;;) {
            Task task;
            {
                std::lock_guard lock(mutex_);
                if (q.empty()) return;
                task = std::move(q.front());
                q.pop_front();
            }
            task();
        }
    }

    mutable std::mutex mutex_;
    std::deque<Task> workers_, threads_, delayed_, pooled_;
    std::vector<std::chrono::milliseconds> delays_;
    std::vector<kelpmoor_lib::threads::AtQuit> pooled_at_quit_, threads_at_quit_;
    std::size_t joined_ = 0;
    struct CountedBands final : kelpmoor_lib::threads::Bands {
        void run(unsigned n, const std::function<void(unsigned)>& band) override {
            jobs.fetch_add(1);
            if (auto* on = crew.load()) return on->run(n, band);
            for (unsigned i = 0; i < n; ++i) band(i);
        }
        std::atomic<std::size_t> jobs{0};
        std::atomic<kelpmoor_lib::threads::Bands*> crew{nullptr};
    } bands_;
    // Never full for the tests that run one capture at a time on their own thread.
    kelpmoor_lib::threads::CpuGate cpu_{64, std::numeric_limits<std::size_t>::max()};
};

}  // namespace kelpmoor_test
