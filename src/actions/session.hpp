#pragma once
// The capture session: the pending selection, the last region and the recording slot, each
// behind its own mutex. Lock order: pending selection before the shot store.

#include <mutex>

namespace kelpmoor_lib::actions {

enum class RecordingState { Idle, Prepared, Running };

class Session {
public:
    RecordingState recording_state() const {
        std::lock_guard lock(recording_mutex_);
        return recording_state_;
    }

private:
    // TODO(selection session): the pending selection and the last region join here with the
    // overlay-based actions; the recording slot's contents with recording control.
    mutable std::mutex pending_mutex_;
    mutable std::mutex last_region_mutex_;
    mutable std::mutex recording_mutex_;
    RecordingState recording_state_ = RecordingState::Idle;
};

}  // namespace kelpmoor_lib::actions
