#pragma once
// The capture session: the pending selection, the last region and the recording slot, each
// behind its own mutex. Lock order: pending selection before the shot store.

#include <cstdint>
#include <mutex>
#include <optional>

#include "geometry/logical.hpp"
#include "recording/slot.hpp"

namespace kelpmoor_lib::actions {

enum class RecordingState { Idle, Prepared, Running };

// The last region taken, for "repeat": the display it lay on and the rectangle in that
// display's logical overlay coordinates.
struct LastArea {
    uint32_t display_id = 0;
    geometry::LogicalRect rect;

    bool operator==(const LastArea&) const = default;
};

class Session {
  public:
    // A recorder being started reads as prepared.
    RecordingState recording_state() const {
        switch (recording_slot_.state()) {
            case recording::SlotState::Idle:
                return RecordingState::Idle;
            case recording::SlotState::Prepared:
            case recording::SlotState::Starting:
                return RecordingState::Prepared;
            case recording::SlotState::Running:
                return RecordingState::Running;
        }
        return RecordingState::Idle;
    }
    recording::RecordingSlot& recording_slot() { return recording_slot_; }

    // None until a region was delivered; replaced by every later one, never cleared.
    std::optional<LastArea> last_area() const {
        std::lock_guard lock(last_region_mutex_);
        return last_area_;
    }
    void set_last_area(const LastArea& area) {
        std::lock_guard lock(last_region_mutex_);
        last_area_ = area;
    }

  private:
    // TODO(selection session): the pending selection joins here with the overlay-based
    // actions.
    mutable std::mutex last_region_mutex_;
    std::optional<LastArea> last_area_;
    recording::RecordingSlot recording_slot_;
};

}  // namespace kelpmoor_lib::actions
