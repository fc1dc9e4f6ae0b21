#pragma once
// The limit on CPU-heavy capture work (encoding, saving): at most one turn per usable CPU runs
// at once, the others wait in the order they lined up. Only that part waits: the screen is read
// at the press, and dialogs, the reveal and the recording control never line up here.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace kelpmoor_lib::threads {

class CpuGate {
  public:
    class Turn;

    // limit: turns that run at once (at least 1); waiting_bytes: what the lined-up turns that do
    // not run yet may hold together (each a capture's pixels) before line_up refuses one.
    // after_burst: run by the thread whose turn ends a burst (two or more turns present at
    // once) once none is left, before the allocator's free memory goes back to the system; it
    // drops what only the burst needed.
    CpuGate(std::size_t limit, std::size_t waiting_bytes, std::function<void()> after_burst = {});
    CpuGate(const CpuGate&) = delete;
    CpuGate& operator=(const CpuGate&) = delete;

    // A place in the line, taken at the press before the screen is read, holding bytes (what its
    // picture will, as far as known before it is read); none when the waiting turns would hold
    // more than waiting_bytes with it (the capture is refused). When none waits it is always
    // taken, however large. Any thread.
    std::optional<Turn> line_up(std::size_t bytes);

    std::size_t limit() const { return limit_; }
    // What the turns that wait hold now. Any thread.
    std::size_t waiting_bytes() const;
    // When the turns still present (waiting or running) lined up, oldest first: the presses
    // whose captures are not done. Any thread.
    std::vector<std::chrono::system_clock::time_point> unfinished() const;

  private:
    friend class Turn;
    void wait(uint64_t ticket);
    void hold(uint64_t ticket, std::size_t bytes);
    void leave(uint64_t ticket, bool running);
    void stop_waiting(std::map<uint64_t, std::size_t>::iterator at);

    const std::size_t limit_;
    const std::size_t most_waiting_bytes_;
    const std::function<void()> after_burst_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint64_t, std::chrono::system_clock::time_point> present_;  // by ticket
    uint64_t next_ticket_ = 0;
    // Lined up, not running yet, oldest first: what each holds.
    std::map<uint64_t, std::size_t> waiting_;
    std::size_t waiting_bytes_ = 0;  // their sum
    std::size_t running_ = 0;
    std::size_t most_present_ = 0;  // turns at once since the gate was last idle
};

// One press's place in the line. Leaving it (destroyed) frees the place or the running turn.
class CpuGate::Turn {
  public:
    Turn(Turn&& other) noexcept;
    Turn& operator=(Turn&&) = delete;
    Turn(const Turn&) = delete;
    ~Turn();

    // What this turn's picture holds now that it is read, in place of what line_up counted (a
    // window is smaller than its display); never refused, the picture exists. Before wait();
    // the capture's thread.
    void hold(std::size_t bytes);
    // Blocks until every earlier turn runs or has left and fewer than the limit run; from then
    // on this turn runs until it is destroyed. Once; the thread of the capture's work.
    void wait();

  private:
    friend class CpuGate;
    Turn(CpuGate& gate, uint64_t ticket) : gate_(&gate), ticket_(ticket) {}
    CpuGate* gate_;
    uint64_t ticket_;
    bool running_ = false;
};

// The CPUs this process may run on (its affinity mask), at least 1.
std::size_t usable_cpus();

// Blocks of 1 MiB and more (a screen's PNG) are mapped on their own and go back to the system
// once freed. Once, while the process has one thread.
void map_large_blocks();

// What the captures that wait may hold together (CpuGate's waiting_bytes) on a machine with
// physical_bytes of memory: an eighth of it, at least 256 MiB and at most 1 GiB.
std::size_t waiting_capture_bytes(std::size_t physical_bytes);
// The same for this machine's physical memory (the least when it cannot be read). Any thread.
std::size_t waiting_capture_bytes();

}  // namespace kelpmoor_lib::threads
