#include "threads/cpu_gate.hpp"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace kelpmoor_lib::threads {

CpuGate::CpuGate(std::size_t limit, std::size_t waiting_bytes, std::function<void()> after_burst)
    : limit_(std::max<std::size_t>(1, limit)),
      most_waiting_bytes_(waiting_bytes),
      after_burst_(std::move(after_burst)) {}

std::optional<CpuGate::Turn> CpuGate::line_up(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // Never the first: a capture larger than the budget is still taken when it waits alone.
    if (!waiting_.empty() && waiting_bytes_ + bytes > most_waiting_bytes_) return std::nullopt;
    const uint64_t ticket = next_ticket_++;
    waiting_.emplace(ticket, bytes);
    waiting_bytes_ += bytes;
    present_.emplace(ticket, std::chrono::system_clock::now());
    most_present_ = std::max(most_present_, waiting_.size() + running_);
    return Turn(*this, ticket);
}

void CpuGate::wait(uint64_t ticket) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return running_ < limit_ && waiting_.begin()->first == ticket; });
    stop_waiting(waiting_.begin());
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
            stop_waiting(waiting_.find(ticket));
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

void CpuGate::hold(uint64_t ticket, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    const auto at = waiting_.find(ticket);
    if (at == waiting_.end()) return;
    waiting_bytes_ = waiting_bytes_ - at->second + bytes;
    at->second = bytes;
}

// Its bytes are no longer the waiting ones': a running turn is bounded by the limit instead.
void CpuGate::stop_waiting(std::map<uint64_t, std::size_t>::iterator at) {
    waiting_bytes_ -= at->second;
    waiting_.erase(at);
}

std::size_t CpuGate::waiting_bytes() const {
    std::lock_guard lock(mutex_);
    return waiting_bytes_;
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

void CpuGate::Turn::hold(std::size_t bytes) {
    if (gate_ && !running_) gate_->hold(ticket_, bytes);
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

// glibc raises its threshold for mapping a block to the largest mapped one freed, so after the
// first screen's PNG the others come from the arena of the thread that encodes them, and an
// arena's top is kept even by malloc_trim: a 4K burst left ~3 MB in each of some 30 arenas, one
// for every capture that waited beside the others.
void map_large_blocks() { ::mallopt(M_MMAP_THRESHOLD, 1 << 20); }

// An eighth of the memory keeps the desktop usable beside a burst (on a 4 GiB laptop 64
// waiting 1080p screens or 16 at 4K). Never less than eight 4K screens, so a small machine
// still takes a short burst; never more than 1 GiB, more than a user expects a screenshot tool
// to take, and already 129 waiting 1080p screens or 32 at 4K.
std::size_t waiting_capture_bytes(std::size_t physical_bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    return std::clamp<std::size_t>(physical_bytes / 8, 256 * kMiB, 1024 * kMiB);
}

std::size_t waiting_capture_bytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return waiting_capture_bytes(0);
    return waiting_capture_bytes(static_cast<std::size_t>(pages) * static_cast<std::size_t>(page));
}

}  // namespace kelpmoor_lib::threads
