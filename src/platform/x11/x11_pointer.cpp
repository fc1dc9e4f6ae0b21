#include "platform/x11/x11_pointer.hpp"

#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {

std::expected<geometry::PhysicalPoint, std::string> X11Pointer::pointer_position() {
    auto link = connection_->acquire();
    if (!link) return std::unexpected(link.error());
    xcb_connection_t* c = (*link)->conn();
    auto reply = get_reply<xcb_query_pointer_reply>(c, xcb_query_pointer(c, (*link)->root()),
                                                    "QueryPointer");
    if (!reply) return std::unexpected(reply.error());
    // same_screen is false when the pointer is on another screen of the display: its root
    // coordinates then say nothing about ours.
    if (!(*reply)->same_screen)
        return std::unexpected(std::string("Mauszeiger auf einem anderen X-Bildschirm"));
    return geometry::PhysicalPoint{(*reply)->root_x, (*reply)->root_y};
}

}  // namespace kelpmoor_lib::platform::x11
