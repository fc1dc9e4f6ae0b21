#pragma once
// How a thread is started under the runner (threads/runner.hpp), through which everything
// below the composition root starts its threads. Every thread is named, nothing it throws
// leaves it (it is logged under kelpmoor_lib::threads), and it is counted while it runs, so the
// quit path can wait (bounded) for the ones whose work must not be cut off.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kelpmoor_lib::threads {

// What quit does about a thread: wait for it (a save, a recording's finish), or end the
// process under it (a loop that sleeps for a day, a sender that idles).
enum class AtQuit : uint8_t { Waits, CutOff };

// Runs fn on a new thread named name (at most 15 bytes are shown by the system). Fails with
// the system's text when no thread can be started; fn has then not run. Any thread.
std::expected<void, std::string> start(std::string_view name, std::move_only_function<void()> fn,
                                       AtQuit at_quit);

// Names the calling thread (the system shows at most 15 bytes of it). Any thread.
void name_this_thread(std::string_view name);

// Runs fn; what it throws is logged under kelpmoor_lib::threads after "<name>: ". Any thread.
void run_caught(std::string_view name, std::move_only_function<void()>& fn);

// Waits until no AtQuit::Waits thread runs, at most limit; true when none runs. Never on a
// thread such a thread waits for (they may wait for the main loop). Any thread.
bool wait_at_quit(std::chrono::milliseconds limit);
// How many AtQuit::Waits threads run now.
std::size_t running_at_quit();

// A named thread its owner joins (an engine pool's worker, an event loop, a build that needs a
// larger stack): what fn throws is logged like on every other thread. Joined at the latest when
// destroyed. Move-only.
class JoinedThread {
  public:
    JoinedThread() = default;
    // Fails with the system's text when no thread can be started; fn has then not run. A
    // stack_bytes of 0 takes the system's default stack. Any thread.
    static std::expected<JoinedThread, std::string> start(std::string_view name,
                                                          std::move_only_function<void()> fn,
                                                          std::size_t stack_bytes = 0);
    JoinedThread(JoinedThread&& other) noexcept
        : thread_(other.thread_), running_(std::exchange(other.running_, false)) {}
    JoinedThread& operator=(JoinedThread&& other) noexcept;
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;
    ~JoinedThread() { join(); }

    bool joinable() const { return running_; }
    // Waits until fn has returned; nothing when joined already. Never on the thread itself.
    void join();

  private:
    unsigned long thread_ = 0;  // pthread_t
    bool running_ = false;
};

// Counts, while it lives, as one AtQuit::Waits thread: work queued for a pool thread that quit
// must wait for from the moment it was asked for. Any thread.
class QuitHold {
  public:
    QuitHold();
    QuitHold(QuitHold&& other) noexcept : held_(std::exchange(other.held_, false)) {}
    QuitHold& operator=(QuitHold&&) = delete;
    QuitHold(const QuitHold&) = delete;
    ~QuitHold();

  private:
    bool held_ = true;
};

}  // namespace kelpmoor_lib::threads
