#pragma once
// The capture session: the pending selection, the last region and the recording slot, each
// behind its own mutex. Lock order: pending selection before the shot store.

#include <cstdint>
#include <mutex>
#include <optional>

#include "geometry/logical.hpp"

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
    RecordingState recording_state() const {
        std::lock_guard lock(recording_mutex_);
        return recording_state_;
    }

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
    // actions; the recording slot's contents with recording control.
    mutable std::mutex last_region_mutex_;
    mutable std::mutex recording_mutex_;
    std::optional<LastArea> last_area_;
    RecordingState recording_state_ = RecordingState::Idle;
};

}  // namespace kelpmoor_lib::actions
