/*
 * Turns the server's monitor list into Display records in two stages. read_monitors works on a
 * link its caller already holds and leaves the scale empty. list_displays takes the scale first,
 * then acquires the shared link, calls read_monitors and writes the same scale into each record.
 * Its guard lives until the return, so no other thread's exchange falls between the requests and
 * their replies.
 */
#include "platform/x11/x11_displays.hpp"

#include <xcb/randr.h>

#include <algorithm>

#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {

X11Displays::X11Displays(std::shared_ptr<X11Connection> connection,
                         std::function<int()> scale_factor)
    : connection_(std::move(connection)), scale_factor_(std::move(scale_factor)) {}

std::expected<std::vector<Display>, std::string> read_monitors(X11Link& link) {
    xcb_connection_t* c = link.conn();
    std::vector<Display> displays;
    if (!link.has_monitors()) {
        // Without RandR 1.5 the whole screen is the one display.
        const xcb_screen_t& s = link.screen();
        displays.push_back(
            {.id = XCB_ATOM_NONE,
             .name = "screen",
             .rect = geometry::PhysicalRect{0, 0, s.width_in_pixels, s.height_in_pixels},
             .primary = true,
             .scale = std::nullopt});
        return displays;
    }
    // The argument 1 asks for active monitors alone.
    auto reply = get_reply<xcb_randr_get_monitors_reply>(
        c, xcb_randr_get_monitors(c, link.root(), 1), "RRGetMonitors");
    if (!reply) return std::unexpected(reply.error());

    // The name requests for the whole list go out before the first name is read, so three monitors
    // cost about one round trip instead of three. names[i] belongs to displays[i], so the two
    // vectors must grow in step.
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply->get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        displays.push_back({.id = m.name,
                            .name = {},
                            .rect = geometry::PhysicalRect{m.x, m.y, m.width, m.height},
                            .primary = m.primary != 0,
                            .scale = std::nullopt});
        names.push_back(xcb_get_atom_name(c, m.name));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A name that cannot be read stays empty and the display is still listed, because the id
        // is what identifies it.
        if (auto name = get_reply<xcb_get_atom_name_reply>(c, names[i], "GetAtomName"))
            displays[i].name.assign(
                xcb_get_atom_name_name(name->get()),
                static_cast<std::size_t>(xcb_get_atom_name_name_length(name->get())));
    }
    // Servers without a primary monitor (Xvfb flags none) still have a first one.
    if (!displays.empty() &&
        std::none_of(displays.begin(), displays.end(), [](const Display& d) { return *d.primary; }))
        displays.front().primary = true;
    return displays;
}

std::expected<std::vector<Display>, std::string> X11Displays::list_displays() {
    // Read before the connection is locked: on first use the reading may wait for the main
    // loop, which may itself be waiting for this connection.
    const double scale = static_cast<double>(scale_factor_ ? scale_factor_() : 1);
    auto link = connection_->acquire();
    if (!link) return std::unexpected(link.error());
    auto displays = read_monitors(**link);
    if (!displays) return displays;
    for (Display& d : *displays) d.scale = scale;
    return displays;
}

}  // namespace kelpmoor_lib::platform::x11
