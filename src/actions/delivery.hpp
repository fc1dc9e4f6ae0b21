#pragma once
// Where every capture ends: the image becomes the current shot and goes on as the settings
// say (clipboard, file, preview or editor, a notification when no window opens). The PNG is
// encoded once and the same bytes serve the clipboard, the shot store and, when the save
// writes an unchanged PNG, the file.

#include <expected>
#include <string>

#include "actions/capture_request.hpp"
#include "actions/program.hpp"
#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::actions {

using DeliveryResult = std::expected<void, std::string>;  // the error's display text

// image in device pixels with its scale (1.0 for existing images); anchor: where a preview
// of an area capture belongs (the display's frame; width 0: the display under the pointer).
// Worker threads (it saves files and waits for windows).
DeliveryResult finish_capture(const Program& program, const image::SharedImage& image, double scale,
                              Source source, const geometry::LogicalRect& anchor);

}  // namespace kelpmoor_lib::actions
