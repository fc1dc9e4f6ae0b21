#pragma once
// The capture actions: each produces an image and hands it to the delivery. They run on an
// action worker and answer success or an error's display text.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "shell/app.hpp"

namespace kelpmoor_lib::actions {

using CaptureResult = std::expected<void, std::string>;

CaptureResult capture_fullscreen(const shell::App& app);
CaptureResult capture_active_window(const shell::App& app);
// A window picked in the overlay, after a short pause that lets the overlays vanish.
CaptureResult capture_window_by_id(const shell::App& app, uint32_t window_id);
CaptureResult capture_repeat_area(const shell::App& app);
CaptureResult load_clipboard_image(const shell::App& app);
CaptureResult open_file_dialog(const shell::App& app);
CaptureResult open_image_file(const shell::App& app, const std::filesystem::path& path);

}  // namespace kelpmoor_lib::actions
