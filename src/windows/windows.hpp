#pragma once
// Opening, reusing, placing and closing the program's windows by label. Any thread: the shell
// carries every window operation to the main loop. Openers return the shell's first error.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "image/rgba_image.hpp"
#include "shell/app.hpp"
#include "windows/geometry.hpp"

namespace kelpmoor_lib::windows {

using Result = std::expected<void, std::string>;

std::expected<shell::Window, std::string> open_editor_window(const shell::App& app,
                                                             bool always_on_top);
Result open_welcome_window(const shell::App& app);
// With a tab and an open window, the window gets "settings-tab" instead of a new address.
Result open_settings_window(const shell::App& app, std::optional<std::string_view> tab);
// Created hidden; its page shows it when ready. A backdrop (the display's frozen image, device
// pixels) is painted natively beneath the page.
Result open_overlay_window(const shell::App& app, uint32_t display_id, const LogicalRect& frame,
                           double scale, image::SharedImage backdrop = nullptr);
void close_overlays(const shell::App& app);
// Waits until no overlay window is left and the X server has taken them off the screen, at
// most timeout; false when they were not gone by then. Worker threads only.
bool await_overlays_gone(const shell::App& app, std::chrono::milliseconds timeout);
bool overlay_visible(const shell::App& app);
Result open_thumbnail_window(const shell::App& app, const LogicalRect& anchor, double aspect);
Result open_recording_windows(const shell::App& app, const LogicalRect& region,
                              const LogicalRect& display);
void close_recording_windows(const shell::App& app);
// Hides a visible editor and preview before a capture; waits 200 ms when it hid any. Worker
// threads only (it sleeps).
void hide_own_windows(const shell::App& app);
Result open_pin_window(const shell::App& app, uint32_t shot_id, const LogicalRect& rect);

}  // namespace kelpmoor_lib::windows
