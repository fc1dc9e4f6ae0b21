#pragma once
// The desktop's own capture dialog, in which the user picks a window (or whatever else the
// desktop offers there). Only some desktops have one; where a desktop keeps its windows to
// itself, it is the only road to a window's picture.

#include <expected>
#include <optional>
#include <string>

#include "image/rgba_image.hpp"

namespace kelpmoor_lib::platform {

class WindowDialog {
  public:
    virtual ~WindowDialog() = default;
    // Shows the dialog and waits for the user: the picture (device pixels); none when the user
    // cancelled it; else the system's message. Worker threads; blocks while the dialog is open.
    virtual std::expected<std::optional<image::SharedImage>, std::string> pick() = 0;
};

}  // namespace kelpmoor_lib::platform
