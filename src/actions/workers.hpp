#pragma once
// The action workers: one thread per invocation, counted, so quitting can wait for the ones
// still saving before the process ends. Once closed, no new worker starts.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace kelpmoor_lib::actions {

class Workers {
  public:
    enum class Start { Started, Closed, NoThread };
    // Runs work on a thread of its own; work does not run when the workers are closed or no
    // thread could be made. Any thread.
    Start start(std::function<void()> work);
    // No worker starts from now on. Any thread.
    void close();
    // Waits until no worker runs, at most timeout; true when none runs. Never on a thread
    // that a worker waits for (a worker may wait for the main loop). Any thread.
    bool wait_idle(std::chrono::milliseconds timeout);
    std::size_t running() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t running_ = 0;
    bool closed_ = false;
};

}  // namespace kelpmoor_lib::actions
