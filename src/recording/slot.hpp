#pragma once
// The recording slot: idle, prepared (a region chosen, frame and bar open), starting (the
// recorder is being started; everything else waits) or running. Its mutex is held only for
// reads and swaps.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <variant>

#include "geometry/logical.hpp"
#include "recording/recorder.hpp"

namespace kelpmoor_lib::recording {

struct Idle {};
struct Prepared {
    geometry::LogicalRect area;  // logical, relative to the display's top-left corner
    uint32_t display_id = 0;
};
// Read as prepared by the tray; presses, cancels and prepares meanwhile do nothing.
struct Starting {
    Prepared prepared;
};
struct Running {
    RecorderHandle recorder;
    std::filesystem::path path;
    std::chrono::steady_clock::time_point started;
};

using SlotValue = std::variant<Idle, Prepared, Starting, Running>;

enum class SlotState { Idle, Prepared, Starting, Running };

// What the tray shows: a recorder being started reads as prepared.
enum class RecordingState { Idle, Prepared, Running };
constexpr RecordingState recording_state(SlotState state) {
    switch (state) {
        case SlotState::Idle:
            return RecordingState::Idle;
        case SlotState::Prepared:
        case SlotState::Starting:
            return RecordingState::Prepared;
        case SlotState::Running:
            return RecordingState::Running;
    }
    return RecordingState::Idle;
}

class RecordingSlot {
  public:
    SlotState state() const {
        std::lock_guard lock(mutex_);
        return static_cast<SlotState>(value_.index());
    }

    // Runs f on the value under the lock, then wakes whoever waits for a change.
    template <class F>
    auto with(F&& f) {
        struct Notify {
            std::condition_variable& changed;
            ~Notify() { changed.notify_all(); }
        } notify{changed_};
        std::lock_guard lock(mutex_);
        return f(value_);
    }

    // Waits (bounded) until the slot is not starting; false when the time ran out.
    bool wait_until_settled(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit,
                                 [&] { return !std::holds_alternative<Starting>(value_); });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    SlotValue value_ = Idle{};
};

}  // namespace kelpmoor_lib::recording
