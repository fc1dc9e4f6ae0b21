#pragma once
// One window's pixels. With a compositing manager running, every window already renders into
// its own pixmap: read it. Without one, a window nothing covers may be cut from a root grab
// (WindowRead::Screen); a covered one, or any one when its own content is asked for, is
// redirected for the moment of the capture, which makes the server send it Expose; once it has
// repainted (damage over all of it, then kRepaintQuiet without more) its pixmap is read and the
// redirection undone. Parts not repainted within repaint_wait read as they were.

#include <chrono>
#include <expected>
#include <string>

#include "image/rgba_image.hpp"
#include "platform/stills.hpp"
#include "platform/x11/x11_connection.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::platform::x11 {

// A window with a server-side background counts as painted at once, before its client drew:
// its content follows within this pause.
inline constexpr std::chrono::milliseconds kRepaintQuiet{40};

std::expected<image::SharedImage, std::string> grab_window_on(
    X11Link& link, threads::Bands& bands, xcb_window_t client, WindowRead read,
    std::chrono::milliseconds repaint_wait);

}  // namespace kelpmoor_lib::platform::x11
