#pragma once
// The selection session: every display frozen, one overlay per display, the page's three
// overlay commands, and the clean-up of overlays and frozen shots. Lock order: the pending
// selection before the shot store; under the pending lock nothing waits for the main loop.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/capture_actions.hpp"
#include "actions/overlay_display.hpp"
#include "actions/session.hpp"
#include "capture/monitor_shots.hpp"
#include "capture/pickable_windows.hpp"
#include "geometry/logical.hpp"

namespace kelpmoor_lib::actions {

using SelectionResult = std::expected<void, std::string>;

// What the session reaches in the running program; tests give fakes.
class SelectionServices {
  public:
    virtual ~SelectionServices() = default;

    virtual Session& session() = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void hide_own_windows() = 0;
    virtual std::expected<std::vector<capture::MonitorShot>, std::string> capture_displays() = 0;
    virtual std::expected<std::vector<capture::WindowInfo>, std::string> list_windows() = 0;
    // Encodes every display as PNG (side by side) and stores them as shots: their ids in
    // order, or the first error with nothing left stored.
    virtual std::expected<std::vector<uint32_t>, std::string> store_frozen(
        const std::vector<capture::MonitorShot>& shots) = 0;
    virtual void drop_shot(uint32_t shot_id) = 0;
    // Hidden, covering its display, its frozen image painted beneath the page.
    virtual SelectionResult open_overlay(const OverlayDisplay& entry,
                                         const image::SharedImage& frozen) = 0;
    // Both may run under the pending lock: they never wait for the main loop.
    virtual void close_overlays() = 0;
    virtual bool overlay_visible() = 0;
    // Main loop. show: false when no such window exists.
    virtual std::expected<bool, std::string> show_overlay(std::string_view label) = 0;
    virtual SelectionResult focus_overlay(std::string_view label) = 0;
    virtual geometry::LogicalPoint cursor_position() = 0;  // logical; (0, 0) when unreadable
    virtual void notify(std::string title, std::string body) = 0;
    // A thread that sleeps 5.5 s and then runs check. Both run their function with services
    // valid on that thread.
    virtual void start_watchdog(std::function<void(SelectionServices&)> check) = 0;
    // A detached worker running work and reporting its error.
    virtual void start_delivery(std::function<SelectionResult(SelectionServices&)> work) = 0;
    virtual CaptureResult deliver_area(OverlayMode mode, const OverlayDisplay& entry,
                                       const geometry::LogicalRect& rect) = 0;
    virtual CaptureResult capture_window(uint32_t window_id) = 0;
};

inline constexpr std::chrono::nanoseconds kYoungFor = std::chrono::seconds(5);
inline constexpr std::chrono::nanoseconds kWatchdogDelay = std::chrono::milliseconds(5500);

// Young: at most 5 s old (exactly 5.000000000 s still is).
bool selection_young(const PendingSelection& pending, std::chrono::steady_clock::time_point now);

// Windows overlapping the display with positive area, moved into its coordinates.
std::vector<capture::WindowInfo> windows_on_display(const std::vector<capture::WindowInfo>& all,
                                                    const geometry::LogicalRect& frame);

// Action worker. A press while a selection is young or shown does nothing.
SelectionResult start_selection(SelectionServices& services, OverlayMode mode);
// The watchdog's check, 5.5 s after the start: a selection no overlay made visible goes.
void watch_selection(SelectionServices& services);
// Closes every overlay, then drops the taken selection's frozen shots.
void discard_selection(SelectionServices& services, std::optional<PendingSelection> taken);

// Main loop: the bodies of overlay_info, overlay_ready and overlay_finish.
std::optional<OverlayInfo> overlay_info_for_window(SelectionServices& services,
                                                   std::string_view label);
SelectionResult overlay_ready_for_window(SelectionServices& services, std::string_view label);
void finish_selection(SelectionServices& services, std::string_view label,
                      const Selection& selection);
// After an overlay window is gone (its shown flag is cleared).
void overlay_destroyed(SelectionServices& services, std::string_view label);

// The same on the running program.
SelectionResult start_selection(const Program& program, OverlayMode mode);
std::optional<OverlayInfo> overlay_info_for_window(const Program& program, std::string_view label);
SelectionResult overlay_ready_for_window(const Program& program, std::string_view label);
void finish_selection(const Program& program, std::string_view label, const Selection& selection);
void overlay_destroyed(const Program& program, std::string_view label);

}  // namespace kelpmoor_lib::actions
