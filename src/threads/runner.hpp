#pragma once
// The one way code below the composition root starts threads, pools' threads and image bands,
// behind one seam so that tests run the work when they choose (tests/fakes/fake_runner.hpp).
// The running program's is SystemRunner.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "threads/bands.hpp"
#include "threads/cpu_gate.hpp"
#include "threads/threads.hpp"

namespace kelpmoor_lib::threads {

class Runner {
  public:
    enum class Start { Started, Closed, NoThread };
    virtual ~Runner() = default;

    // An action worker on a thread of its own, started at once, which quit waits for (its save
    // or its recording's finish must not be cut off). Once the runner is closed nothing starts
    // (Closed). Any thread.
    virtual Start start_worker(std::string_view name, std::move_only_function<void()> work) = 0;
    // A thread of its own that quit does not wait for (a watchdog, the recording ticker, work
    // that waits on the network). Fails with the system's text. Any thread.
    // With AtQuit::Waits quit waits for it as for a worker, though it starts after the runner
    // is closed too (a recording's encoder must finish the file its recording began).
    virtual std::expected<void, std::string> start_thread(std::string_view name,
                                                          std::move_only_function<void()> fn,
                                                          AtQuit at_quit) = 0;
    std::expected<void, std::string> start_thread(std::string_view name,
                                                  std::move_only_function<void()> fn) {
        return start_thread(name, std::move(fn), AtQuit::CutOff);
    }
    // A thread its owner joins (an engine pool's worker, an event loop); quit does not wait for
    // it. Fails with the system's text. Any thread.
    virtual std::expected<JoinedThread, std::string> start_joined(
        std::string_view name, std::move_only_function<void()> fn) = 0;
    // The same after a delay (a watchdog's wake-up).
    virtual std::expected<void, std::string> start_after(std::string_view name,
                                                         std::chrono::milliseconds delay,
                                                         std::move_only_function<void()> fn) = 0;
    // Long work of a command on the worker pool; with AtQuit::Waits quit waits for it, queued or
    // running (it writes a file or the clipboard). Any thread.
    virtual void run_pooled(std::move_only_function<void()> task, AtQuit at_quit) = 0;
    void run_pooled(std::move_only_function<void()> task) {
        run_pooled(std::move(task), AtQuit::CutOff);
    }
    // The limit the CPU-heavy part of a capture lines up at.
    virtual CpuGate& cpu() = 0;
    // What splits an image's rows over threads.
    virtual Bands& bands() = 0;
};

class SystemRunner final : public Runner {
  public:
    // At most cpu_limit captures encode and save at once (by default one per usable CPU): a
    // burst of presses must not make the machine unusable. Their screens are read at once.
    // after_burst: see CpuGate.
    explicit SystemRunner(std::size_t cpu_limit = usable_cpus(),
                          std::function<void()> after_burst = {});
    Start start_worker(std::string_view name, std::move_only_function<void()> work) override;
    using Runner::start_thread;
    std::expected<void, std::string> start_thread(std::string_view name,
                                                  std::move_only_function<void()> fn,
                                                  AtQuit at_quit) override;
    std::expected<JoinedThread, std::string> start_joined(
        std::string_view name, std::move_only_function<void()> fn) override;
    std::expected<void, std::string> start_after(std::string_view name,
                                                 std::chrono::milliseconds delay,
                                                 std::move_only_function<void()> fn) override;
    using Runner::run_pooled;
    void run_pooled(std::move_only_function<void()> task, AtQuit at_quit) override;
    CpuGate& cpu() override { return cpu_; }
    Bands& bands() override { return bands_; }

    // No worker starts from now on (the quit path). Any thread.
    void close();

  private:
    std::mutex mutex_;
    bool closed_ = false;
    CpuGate cpu_;
    BandCrew bands_;
};

}  // namespace kelpmoor_lib::threads
