#pragma once
// One window's pixels. With a compositing manager running, every window already renders into
// its own pixmap: read it. Without one, a window nothing covers is cut from a root grab; a
// covered one is redirected for the moment of the capture, which makes the server send it
// Expose; once it has repainted (damage seen, at most kRepaintWait) its pixmap is read and the
// redirection undone. A covered window that does not repaint in time reads black.

#include <chrono>
#include <expected>
#include <string>

#include "image/rgba_image.hpp"
#include "platform/linux/x11_connection.hpp"

namespace kelpmoor_lib::platform::x11 {

inline constexpr std::chrono::milliseconds kRepaintWait{150};

std::expected<image::SharedImage, std::string> grab_window_on(X11Link& link, xcb_window_t client);

}  // namespace kelpmoor_lib::platform::x11
