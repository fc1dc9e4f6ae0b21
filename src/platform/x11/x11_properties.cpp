/*
 * Reads window properties and visible window bounds in two phases, sending requests first and
 * collecting replies later, so a caller can ask about many windows in one round trip. Property
 * wraps a single property reply; FrameRequest combines two of them with geometry and position.
 * Each cookie can be collected once, on the connection that issued it.
 */
#include "platform/x11/x11_properties.hpp"

#include <algorithm>
#include <cstring>

#include "platform/x11/x11_connection.hpp"

namespace kelpmoor_lib::platform::x11 {

// The protocol counts in 4-byte units, so the limit is rounded up: 5 bytes become 2 units, and up
// to 8 bytes may arrive.
xcb_get_property_cookie_t Property::request(xcb_connection_t* c, xcb_window_t window,
                                            xcb_atom_t atom, uint32_t max_bytes) {
    return xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, (max_bytes + 3) / 4);
}

Property Property::collect(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    Property p;
    xcb_generic_error_t* error = nullptr;
    p.reply_.reset(xcb_get_property_reply(c, cookie, &error));
    std::free(error);  // a window that vanished reads as "no property"
    return p;
}

std::vector<uint32_t> Property::values() const {
    if (!present() || reply_->format != 32) return {};
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply_.get())) / 4;
    std::vector<uint32_t> out(count);
    if (count) std::memcpy(out.data(), xcb_get_property_value(reply_.get()), count * 4);
    return out;
}

// The view points into the reply and must not outlive this Property; values() copies and has no
// such limit.
std::string_view Property::bytes() const {
    if (!present() || reply_->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply_.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply_.get()))};
}

FrameRequest::FrameRequest(const X11Link& link, xcb_window_t window) {
    xcb_connection_t* c = link.conn();
    geometry_ = xcb_get_geometry(c, window);
    origin_ = xcb_translate_coordinates(c, window, link.root(), 0, 0);
    frame_extents_ = Property::request(c, window, link.ewmh()._NET_FRAME_EXTENTS);
    gtk_extents_ = Property::request(c, window, link.gtk_frame_extents());
}

std::optional<geometry::PhysicalRect> FrameRequest::collect(xcb_connection_t* c) {
    // All four replies are collected before the first return, so none stays behind in the
    // connection.
    auto geometry = get_reply<xcb_get_geometry_reply>(c, geometry_, "GetGeometry");
    auto origin = get_reply<xcb_translate_coordinates_reply>(c, origin_, "TranslateCoordinates");
    const auto frame = Property::collect(c, frame_extents_).values();
    const auto gtk = Property::collect(c, gtk_extents_).values();
    if (!geometry || !origin) return std::nullopt;

    // Extents are left, right, top, bottom.
    int64_t left = (*origin)->dst_x, top = (*origin)->dst_y;
    int64_t right = left + (*geometry)->width, bottom = top + (*geometry)->height;
    // The window manager's frame lies outside the window. A window at 100,130 of 800x600 with
    // extents 2, 2, 30, 2 becomes 98,100 of 804x632.
    if (frame.size() == 4) {
        left -= frame[0], right += frame[1], top -= frame[2], bottom += frame[3];
    }
    // GTK extents lie inside the window, around its invisible shadow, so they shrink the rectangle
    // instead.
    if (gtk.size() == 4) {
        left += gtk[0], right -= gtk[1], top += gtk[2], bottom -= gtk[3];
    }
    // Extents larger than the window leave nothing visible, which reads as no rectangle.
    if (right <= left || bottom <= top) return std::nullopt;
    const auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return geometry::PhysicalRect{clamp32(left), clamp32(top), static_cast<uint32_t>(right - left),
                                  static_cast<uint32_t>(bottom - top)};
}

}  // namespace kelpmoor_lib::platform::x11
