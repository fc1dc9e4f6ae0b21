#pragma once
// Opening, reusing, placing and closing the program's windows, on the window host. Any thread:
// the host carries every window operation to the main loop. Openers return the host's first
// error.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"
#include "platform/window_host.hpp"

namespace kelpmoor_lib::windows {

using Result = std::expected<void, std::string>;
using geometry::LogicalRect;
using platform::WindowHost;

// Made when missing; then on top as asked, unminimised, shown and focused.
Result open_editor_window(WindowHost& host, bool always_on_top);
Result open_welcome_window(WindowHost& host);
// With a tab and an open window, the window gets "settings-tab" instead of a new address.
Result open_settings_window(WindowHost& host, std::optional<std::string_view> tab);
// Created hidden, before its display is grabbed, so that its page loads meanwhile; its page
// shows it when ready, but not before give_overlay_backdrop gave it the display's frozen image
// (device pixels), which is painted natively beneath the page.
Result open_overlay_window(WindowHost& host, uint32_t display_id, const LogicalRect& frame,
                           double scale);
Result give_overlay_backdrop(WindowHost& host, uint32_t display_id, image::SharedImage backdrop);
// Destroys every overlay; off the main loop the closing is posted, never awaited (callers may
// hold the pending-selection lock).
void close_overlays(WindowHost& host);
// Waits until no overlay window is left and the X server has taken them off the screen, at
// most timeout; false when they were not gone by then. Worker threads only.
bool await_overlays_gone(WindowHost& host, std::chrono::milliseconds timeout);
Result open_thumbnail_window(WindowHost& host, const LogicalRect& anchor, double aspect);
Result open_recording_windows(WindowHost& host, const LogicalRect& region,
                              const LogicalRect& display);
void close_recording_windows(WindowHost& host);
// Hides a visible editor and preview before a capture and waits until the display has taken
// them off the screen (bounded). Worker threads only.
void hide_own_windows(WindowHost& host);
// Created hidden, at the zoom that fits the work area of the display under the pointer,
// centred on the pointer; shown by show_pin_window once its page has drawn the image.
Result open_pin_window(WindowHost& host, uint32_t shot_id, const geometry::LogicalSize& image,
                       geometry::LogicalPoint pointer);
// Shows the pin of this label; any other label is left alone.
Result show_pin_window(WindowHost& host, std::string_view label);
// What the page's close does: the kinds that hide on close are hidden, every other window is
// destroyed once the calling command has answered.
Result close_window(WindowHost& host, std::string_view label);

}  // namespace kelpmoor_lib::windows
