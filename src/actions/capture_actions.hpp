#pragma once
// The capture actions: each produces an image and hands it to the delivery. They run on an
// action worker and answer success or an error's display text.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "actions/area_entry_points.hpp"
#include "actions/overlay_display.hpp"
#include "actions/program.hpp"
#include "actions/session.hpp"
#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::actions {

using CaptureResult = std::expected<void, std::string>;

CaptureResult capture_fullscreen(const Program& program);
CaptureResult capture_active_window(const Program& program);
// A window picked in the overlay, after a short pause that lets the overlays vanish.
CaptureResult capture_window_by_id(const Program& program, uint32_t window_id);
CaptureResult capture_repeat_area(const Program& program);
CaptureResult load_clipboard_image(const Program& program);
CaptureResult open_file_dialog(const Program& program);
CaptureResult open_image_file(const Program& program, const std::filesystem::path& path);

// What a region result reaches; tests give fakes.
class AreaServices {
  public:
    virtual ~AreaServices() = default;
    // The frozen display image and its scale; none when the shot is gone.
    virtual std::optional<std::pair<image::SharedImage, double>> frozen_image(uint32_t shot_id) = 0;
    virtual void set_last_area(const LastArea& area) = 0;
    // The capture delivery of an area (clipboard, file, preview, editor).
    virtual CaptureResult finish_area(const image::SharedImage& crop, double scale,
                                      const geometry::LogicalRect& display_frame) = 0;
    virtual std::expected<Recognition, std::string> recognize_and_copy(
        const image::SharedImage& crop) = 0;
    virtual CaptureResult paste_into_t3(const image::SharedImage& crop) = 0;
    virtual CaptureResult prepare_recording(uint32_t display_id, const geometry::LogicalRect& frame,
                                            const geometry::LogicalRect& rect) = 0;
    virtual void notify(std::string title, std::string body) = 0;
};

// A region dragged in the overlay of entry, in that overlay's logical coordinates: cut from
// the frozen image and handed on by mode. Regions under one logical pixel do nothing.
CaptureResult deliver_area_selection(AreaServices& services, OverlayMode mode,
                                     const OverlayDisplay& entry,
                                     const geometry::LogicalRect& rect);
CaptureResult deliver_area_selection(const Program& program, OverlayMode mode,
                                     const OverlayDisplay& entry,
                                     const geometry::LogicalRect& rect);

// The notification body of a recognised text: its first 120 Unicode scalar values, and "…"
// when there were more.
std::string recognition_excerpt(std::string_view text);

}  // namespace kelpmoor_lib::actions
