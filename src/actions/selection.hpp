#pragma once
// The selection session: every display frozen, one overlay per display, the page's three
// overlay commands, and the clean-up of overlays and frozen shots. Under the pending lock the
// shot store is never called and nothing waits for the main loop.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/capture_request.hpp"
#include "actions/overlay_display.hpp"
#include "actions/program.hpp"
#include "actions/session.hpp"
#include "capture/pickable_windows.hpp"
#include "geometry/logical.hpp"

namespace kelpmoor_lib::actions {

using SelectionResult = std::expected<void, std::string>;

inline constexpr std::chrono::nanoseconds kYoungFor = std::chrono::seconds(5);
inline constexpr std::chrono::milliseconds kWatchdogDelay{5500};

// Young: at most 5 s old (exactly 5.000000000 s still is).
bool selection_young(const PendingSelection& pending, std::chrono::steady_clock::time_point now);

// Windows overlapping the display with positive area, moved into its coordinates.
std::vector<capture::WindowInfo> windows_on_display(const std::vector<capture::WindowInfo>& all,
                                                    const geometry::LogicalRect& frame);

// Action worker: freezes the displays and opens their overlays for the request. A press while
// a selection is young or shown does nothing.
SelectionResult start_selection(const Program& program, const CaptureRequest& request);
// The watchdog's check, 5.5 s after the start: a selection no overlay made visible goes.
void watch_selection(const Program& program);
// Closes every overlay, then drops the taken selection's frozen shots.
void discard_selection(const Program& program, const std::optional<PendingSelection>& taken);

// Main loop: the bodies of overlay_info, overlay_ready and overlay_finish, for the overlay
// whose window has this label.
std::optional<OverlayInfo> overlay_info_for_window(const Program& program, std::string_view label);
SelectionResult overlay_ready_for_window(const Program& program, std::string_view label);
void finish_selection(const Program& program, std::string_view label, const Selection& selection);
// After an overlay window is on the screen, and after it is gone: only a mapped overlay
// counts as shown (a show asked for before its page loaded only waits).
void overlay_mapped(const Program& program, std::string_view label);
void overlay_destroyed(const Program& program, std::string_view label);

}  // namespace kelpmoor_lib::actions
