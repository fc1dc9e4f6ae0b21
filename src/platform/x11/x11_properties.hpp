#pragma once
// Window properties and frame geometry, requested first and collected later so that one
// round trip serves many windows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/physical.hpp"
#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {

class X11Link;

// One property as read; empty when it is missing or the window is gone.
class Property {
  public:
    static xcb_get_property_cookie_t request(xcb_connection_t* c, xcb_window_t window,
                                             xcb_atom_t atom, uint32_t max_bytes = 4096);
    static Property collect(xcb_connection_t* c, xcb_get_property_cookie_t cookie);

    bool present() const { return reply_ && reply_->type != XCB_ATOM_NONE; }
    xcb_atom_t type() const { return present() ? reply_->type : xcb_atom_t{XCB_ATOM_NONE}; }
    // The values of a 32-bit property (CARDINAL, WINDOW, ATOM); empty otherwise.
    std::vector<uint32_t> values() const;
    // The bytes of an 8-bit property; empty otherwise.
    std::string_view bytes() const;

  private:
    Reply<xcb_get_property_reply_t> reply_;
};

// The outer frame of a client window on the root: its translated geometry grown by
// _NET_FRAME_EXTENTS (the window manager's decorations) and shrunk by _GTK_FRAME_EXTENTS
// (client-side shadows, which are not part of what the user sees as the window).
class FrameRequest {
  public:
    FrameRequest(const X11Link& link, xcb_window_t window);
    // None when the window is gone or has no area left.
    std::optional<geometry::PhysicalRect> collect(xcb_connection_t* c);

  private:
    xcb_get_geometry_cookie_t geometry_;
    xcb_translate_coordinates_cookie_t origin_;
    xcb_get_property_cookie_t frame_extents_;
    xcb_get_property_cookie_t gtk_extents_;
};

}  // namespace kelpmoor_lib::platform::x11
