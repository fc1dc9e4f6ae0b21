/*
 * Takes stills of displays and pairs each image with its logical frame, scale and display id. The
 * ways to choose a display all end in capture_monitor, which does the one grab. Nothing is kept
 * between calls, so the display list is asked for afresh.
 */
#include "capture/monitor_shots.hpp"

#include "capture/monitors.hpp"
#include "capture/scale.hpp"

namespace kelpmoor_lib::capture {

std::expected<MonitorShot, CaptureError> capture_monitor(const Desktop& desktop,
                                                         const platform::Display& display) {
    auto frame = monitor_frame(display);
    if (!frame) return std::unexpected(frame.error());
    // Dereferencing rect needs the check above: monitor_frame has already returned an error for a
    // display without one. The grab takes physical pixels, while the frame in the result is
    // logical.
    auto image = desktop.stills.grab_display(display.id, *display.rect);
    if (!image) return std::unexpected(CaptureError::system(image.error()));
    return MonitorShot{std::move(*image), *frame, still_scale(display.scale), display.id};
}

std::expected<std::vector<MonitorShot>, CaptureError> capture_all_monitors(const Desktop& desktop) {
    auto displays = desktop.displays.list_displays();
    if (!displays) return std::unexpected(CaptureError::system(displays.error()));
    std::vector<MonitorShot> shots;
    shots.reserve(displays->size());
    for (const platform::Display& d : *displays) {
        auto shot = capture_monitor(desktop, d);
        if (!shot) return std::unexpected(shot.error());
        shots.push_back(std::move(*shot));
    }
    return shots;
}

// A failed listing is returned as an error. Only an id that is not in the list, such as that of a
// display unplugged since, falls through to the one under the pointer.
std::expected<MonitorShot, CaptureError> capture_monitor_by_id(const Desktop& desktop,
                                                               uint32_t display_id) {
    auto displays = desktop.displays.list_displays();
    if (!displays) return std::unexpected(CaptureError::system(displays.error()));
    for (const platform::Display& d : *displays)
        if (d.id == display_id) return capture_monitor(desktop, d);
    return capture_monitor_under_cursor(desktop);
}

std::expected<MonitorShot, CaptureError> capture_monitor_under_cursor(const Desktop& desktop) {
    auto display = display_under_cursor(desktop);
    if (!display) return std::unexpected(display.error());
    return capture_monitor(desktop, *display);
}

}  // namespace kelpmoor_lib::capture
