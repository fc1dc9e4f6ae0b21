#include "threads/cpu_gate.hpp"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace kelpmoor_lib::threads {

CpuGate::CpuGate(std::size_t limit, std::size_t most_waiting, std::function<void()> after_burst)
    : limit_(std::max<std::size_t>(1, limit)),
      most_waiting_(most_waiting),
      after_burst_(std::move(after_burst)) {}

std::optional<CpuGate::Turn> CpuGate::line_up() {
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= most_waiting_) return std::nullopt;
    const uint64_t ticket = next_ticket_++;
    waiting_.insert(ticket);
    present_.emplace(ticket, std::chrono::system_clock::now());
    most_present_ = std::max(most_present_, waiting_.size() + running_);
    return Turn(*this, ticket);
}

void CpuGate::wait(uint64_t ticket) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return running_ < limit_ && *waiting_.begin() == ticket; });
    waiting_.erase(waiting_.begin());
    ++running_;
    // The next one may run beside this one.
    changed_.notify_all();
}

void CpuGate::leave(uint64_t ticket, bool running) {
    bool trim = false;
    {
        std::lock_guard lock(mutex_);
        if (running)
            --running_;
        else
            waiting_.erase(ticket);
        present_.erase(ticket);
        if (running_ == 0 && waiting_.empty()) trim = std::exchange(most_present_, 0) >= 2;
    }
    changed_.notify_all();
    // The last turn of a burst is done and its captures' buffers are freed: give the memory
    // back to the system, which the allocator would otherwise keep (each press's thread takes
    // its pixels from an arena of its own). One turn at a time reuses what the last one left.
    if (!trim) return;
    if (after_burst_) after_burst_();
    ::malloc_trim(0);
}

std::vector<std::chrono::system_clock::time_point> CpuGate::unfinished() const {
    std::lock_guard lock(mutex_);
    std::vector<std::chrono::system_clock::time_point> out;
    out.reserve(present_.size());
    for (const auto& [ticket, at] : present_) out.push_back(at);
    return out;
}

CpuGate::Turn::Turn(Turn&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)),
      ticket_(other.ticket_),
      running_(other.running_) {}

CpuGate::Turn::~Turn() {
    if (gate_) gate_->leave(ticket_, running_);
}

void CpuGate::Turn::wait() {
    if (!gate_ || running_) return;
    gate_->wait(ticket_);
    running_ = true;
}

std::size_t usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kelpmoor_lib::threads
