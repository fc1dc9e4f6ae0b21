#pragma once
// The capture actions: each produces an image and hands it on as its request says. They run on
// an action worker and answer success or an error's display text.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "actions/capture_request.hpp"
#include "actions/overlay_display.hpp"
#include "actions/program.hpp"
#include "geometry/logical.hpp"

namespace kelpmoor_lib::actions {

using CaptureResult = std::expected<void, std::string>;

CaptureResult capture_fullscreen(const Program& program);
// Where the desktop has a capture dialog of its own, through it.
CaptureResult capture_active_window(const Program& program);
// The window the user picks in the desktop's own dialog (program.window_dialog, set); a
// cancelled dialog ends quietly.
CaptureResult capture_in_window_dialog(const Program& program);
// A window picked in the overlay, after a short pause that lets the overlays vanish.
CaptureResult capture_window_by_id(const Program& program, uint32_t window_id);
CaptureResult capture_repeat_area(const Program& program);
CaptureResult load_clipboard_image(const Program& program);
CaptureResult open_file_dialog(const Program& program);
CaptureResult open_image_file(const Program& program, const std::filesystem::path& path);

// A region dragged in the overlay of entry, in that overlay's logical coordinates: cut from
// the frozen image and handed on as the request says (delivered, recognised, pasted into
// "T3 Code", or its recording prepared). Regions under one logical pixel do nothing.
CaptureResult deliver_region(const Program& program, const CaptureRequest& request,
                             const OverlayDisplay& entry, const geometry::LogicalRect& rect);

}  // namespace kelpmoor_lib::actions
