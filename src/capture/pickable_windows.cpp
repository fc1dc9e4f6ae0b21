/*
 * Turns the system's window list into records and stills of other applications' windows.
 * window_info converts one window's physical frame to logical units, list_windows filters and
 * orders those records, and active_window tries the focused window before falling back to that
 * list. Nothing is cached: windows and displays are read again on each call, so two calls may see
 * different states.
 */
#include "capture/pickable_windows.hpp"

#include <algorithm>

#include "capture/monitors.hpp"

namespace kelpmoor_lib::capture {

namespace {

// A failed display list counts as no displays; scale_near then gives 1.0, so windows stay pickable
// with physical sizes as logical ones.
std::vector<platform::Display> displays_or_none(const Desktop& desktop) {
    auto displays = desktop.displays.list_displays();
    return displays ? std::move(*displays) : std::vector<platform::Display>{};
}

}  // namespace

std::optional<WindowInfo> window_info(const platform::TopLevel& window,
                                      std::span<const platform::Display> displays) {
    if (!window.frame) return std::nullopt;
    const geometry::PhysicalRect& f = *window.frame;
    // The minimum applies before scaling: a 60 × 60 window at scale 2 passes and is reported as 30
    // × 30.
    if (f.width < kMinWindowSide || f.height < kMinWindowSide) return std::nullopt;
    const double scale = scale_near(displays, f);
    return WindowInfo{
        window.app, window.title,
        geometry::LogicalRect{f.x / scale, f.y / scale, f.width / scale, f.height / scale},
        window.pid, window.id};
}

std::expected<std::vector<WindowInfo>, CaptureError> list_windows(const Desktop& desktop) {
    auto windows = desktop.window_stack.list_windows();
    if (!windows) return std::unexpected(CaptureError::system(windows.error()));
    const auto displays = displays_or_none(desktop);

    std::vector<std::pair<uint32_t, WindowInfo>> kept;
    for (const platform::TopLevel& w : *windows) {
        // Skipping windows without z here is what makes the dereference of w.z below valid.
        if (w.minimised || w.pid == desktop.own_pid || !w.z) continue;
        auto info = window_info(w, displays);
        // Written as a negated comparison so that NaN is dropped too.
        if (!info || !(info->frame.width > 0) || !(info->frame.height > 0)) continue;
        kept.emplace_back(*w.z, std::move(*info));
    }
    // Only z is compared, and the stable sort keeps ties in system order: z values 5, 9, 5 become
    // 9, first 5, second 5.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<WindowInfo> out;
    out.reserve(kept.size());
    for (auto& [z, info] : kept) out.push_back(std::move(info));
    return out;
}

std::expected<WindowInfo, CaptureError> active_window(const Desktop& desktop) {
    auto windows = desktop.window_stack.list_windows();
    if (!windows) return std::unexpected(CaptureError::system(windows.error()));
    // A focus that cannot be read counts as no focused window.
    const auto active = desktop.window_stack.active_window();
    // Two layers: the read may fail, or succeed with no window focused. Both lead to the list
    // below.
    if (active && *active) {
        const auto it = std::find_if(windows->begin(), windows->end(),
                                     [&](const platform::TopLevel& w) { return w.id == **active; });
        if (it != windows->end()) {
            const auto displays = displays_or_none(desktop);
            // The focused window is not tested for minimised or z, unlike those in list_windows.
            if (auto info = window_info(*it, displays); info && info->pid != desktop.own_pid)
                return *info;
        }
    }
    auto listed = list_windows(desktop);
    if (!listed) return std::unexpected(listed.error());
    if (listed->empty()) return std::unexpected(CaptureError::no_window());
    return listed->front();
}

std::expected<WindowStill, CaptureError> capture_window(const Desktop& desktop, uint32_t window_id,
                                                        platform::WindowRead read) {
    auto windows = desktop.window_stack.list_windows();
    if (!windows) return std::unexpected(CaptureError::system(windows.error()));
    const auto it = std::find_if(windows->begin(), windows->end(),
                                 [&](const platform::TopLevel& w) { return w.id == window_id; });
    if (it == windows->end()) return std::unexpected(CaptureError::no_window());
    // A window without a readable frame can still be captured; its scale is then 1.0.
    const double scale = it->frame ? scale_near(displays_or_none(desktop), *it->frame) : 1.0;
    auto image = desktop.stills.grab_window(window_id, read);
    if (!image) return std::unexpected(CaptureError::system(image.error()));
    return WindowStill{std::move(*image), scale};
}

}  // namespace kelpmoor_lib::capture
