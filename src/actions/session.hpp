#pragma once
// The capture session: the pending selection, the last region and the recording slot, each
// behind its own mutex. Under the pending lock the shot store is never called.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/capture_request.hpp"
#include "actions/overlay_display.hpp"
#include "capture/pickable_windows.hpp"
#include "geometry/logical.hpp"
#include "recording/slot.hpp"
#include "threads/lock_mark.hpp"

namespace kelpmoor_lib::actions {

// The last region taken, for "repeat": the display it lay on and the rectangle in that
// display's logical overlay coordinates.
struct LastArea {
    uint32_t display_id = 0;
    geometry::LogicalRect rect;

    bool operator==(const LastArea&) const = default;
};

// The selection in progress while the overlays are up.
struct PendingSelection {
    std::chrono::steady_clock::time_point started;
    CaptureRequest request;                    // what the overlays were opened for
    std::vector<OverlayDisplay> displays;      // in capture order
    std::vector<capture::WindowInfo> windows;  // mode window only, topmost first
};

class Session {
  public:
    // Runs fn with the pending selection under its lock; fn must not wait for the main loop.
    template <class F>
    decltype(auto) with_pending(F&& fn) {
        std::lock_guard lock(pending_mutex_);
        threads::HeldLockMark mark;
        return std::forward<F>(fn)(pending_);
    }

    // Which overlays are shown: set when an overlay's window is on the screen, cleared when
    // it is destroyed. Read under the pending lock without asking the main loop.
    void set_overlay_shown(std::string_view label, bool shown) {
        std::lock_guard lock(shown_mutex_);
        if (shown)
            shown_.emplace(label);
        else
            shown_.erase(std::string(label));
    }
    bool any_overlay_shown() const {
        std::lock_guard lock(shown_mutex_);
        return !shown_.empty();
    }

    // A recorder being started reads as prepared.
    recording::RecordingState recording_state() const {
        return recording::recording_state(recording_slot_.state());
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
    mutable std::mutex pending_mutex_;
    std::optional<PendingSelection> pending_;
    mutable std::mutex shown_mutex_;  // a leaf: nothing is taken while it is held
    std::set<std::string, std::less<>> shown_;
    mutable std::mutex last_region_mutex_;
    std::optional<LastArea> last_area_;
    recording::RecordingSlot recording_slot_;
};

}  // namespace kelpmoor_lib::actions
