#pragma once
// The threads the program's actions and commands start, behind one seam so that tests run the
// work when they choose (tests/fakes/fake_runner.hpp). The running program's is SystemRunner.

#include <chrono>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kelpmoor_lib::threads {

class Runner {
  public:
    enum class Start { Started, Closed, NoThread };
    virtual ~Runner() = default;

    // An action worker, which quit waits for (its save or its recording's finish must not be
    // cut off). Once the runner is closed nothing starts (Closed). Any thread.
    virtual Start start_worker(std::string_view name, std::move_only_function<void()> work) = 0;
    // A thread of its own that quit does not wait for (a watchdog, the recording ticker, work
    // that waits on the network). Fails with the system's text. Any thread.
    virtual std::expected<void, std::string> start_thread(std::string_view name,
                                                          std::move_only_function<void()> fn) = 0;
    // The same after a delay (a watchdog's wake-up).
    virtual std::expected<void, std::string> start_after(std::string_view name,
                                                         std::chrono::milliseconds delay,
                                                         std::move_only_function<void()> fn) = 0;
    // Long work of a command on the worker pool. Any thread.
    virtual void run_pooled(std::move_only_function<void()> task) = 0;
};

class SystemRunner final : public Runner {
  public:
    // At most max_workers action workers run at once (by default one per core): a burst of
    // presses must not hold a capture's buffers per press. Further ones wait their turn, in
    // the order they came.
    explicit SystemRunner(std::size_t max_workers = cores());
    Start start_worker(std::string_view name, std::move_only_function<void()> work) override;
    std::expected<void, std::string> start_thread(std::string_view name,
                                                  std::move_only_function<void()> fn) override;
    std::expected<void, std::string> start_after(std::string_view name,
                                                 std::chrono::milliseconds delay,
                                                 std::move_only_function<void()> fn) override;
    void run_pooled(std::move_only_function<void()> task) override;

    // No worker starts from now on (the quit path). Any thread.
    void close();

  private:
    static std::size_t cores();
    // A worker thread's loop: the queued work, oldest first, until none is left.
    void serve();

    std::mutex mutex_;
    bool closed_ = false;
    const std::size_t max_workers_;
    std::size_t workers_ = 0;
    std::size_t most_workers_ = 0;  // since none ran
    struct Queued {
        std::string name;
        std::move_only_function<void()> fn;
    };
    std::deque<Queued> queued_;
};

}  // namespace kelpmoor_lib::threads
