/*
 * Opens the X connection, finds out which extensions it can use, and lends it to one caller at a
 * time. acquire takes the mutex, replaces a link that reports itself broken, drops leftover events
 * and passes the lock on inside the Guard. Atoms, screen and extension flags belong to the link,
 * so a reopened one reads them afresh.
 */
#include "platform/x11/x11_connection.hpp"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>

#include <string_view>

#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {

namespace {

// A failed request gives XCB_ATOM_NONE instead of an error, so opening the link goes on without
// that atom.
xcb_atom_t intern(xcb_connection_t* c, std::string_view name) {
    auto reply = get_reply<xcb_intern_atom_reply>(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), "InternAtom");
    return reply ? (*reply)->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool present(xcb_connection_t* c, xcb_extension_t* ext) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, ext);
    return data && data->present;
}

}  // namespace

std::expected<std::unique_ptr<X11Link>, std::string> X11Link::open(bool use_shm) {
    std::unique_ptr<X11Link> link(new X11Link());
    // Stored in the link before the error check, so the destructor also frees a connection that
    // failed.
    link->conn_ = xcb_connect(nullptr, &link->screen_number_);
    if (const int code = xcb_connection_has_error(link->conn_))
        return std::unexpected(connection_error_text(code));
    xcb_connection_t* c = link->conn_;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < link->screen_number_ && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return std::unexpected(connection_error_text(XCB_CONN_CLOSED_INVALID_SCREEN));
    link->screen_ = it.data;

    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &link->ewmh_);
    // The flag tells the destructor whether there is anything to wipe.
    link->ewmh_ready_ = xcb_ewmh_init_atoms_replies(&link->ewmh_, cookies, nullptr) != 0;
    if (!link->ewmh_ready_) return std::unexpected(std::string("X-Server: EWMH-Atome fehlen"));
    link->gtk_frame_extents_ = intern(c, "_GTK_FRAME_EXTENTS");
    link->wm_state_ = intern(c, "WM_STATE");

    // Extensions are optional: each missing one only costs speed or covered-window content.
    if (use_shm && present(c, &xcb_shm_id)) {
        auto v =
            get_reply<xcb_shm_query_version_reply>(c, xcb_shm_query_version(c), "ShmQueryVersion");
        link->has_shm_ = v.has_value();
    }
    if (present(c, &xcb_composite_id)) {
        auto v = get_reply<xcb_composite_query_version_reply>(
            c, xcb_composite_query_version(c, 0, 4), "CompositeQueryVersion");
        // Accepts 0.2 and later: 0.4 and 1.0 pass, 0.1 does not.
        link->has_composite_ = v && ((*v)->major_version > 0 || (*v)->minor_version >= 2);
    }
    if (present(c, &xcb_damage_id)) {
        auto v = get_reply<xcb_damage_query_version_reply>(c, xcb_damage_query_version(c, 1, 1),
                                                           "DamageQueryVersion");
        link->has_damage_ = v.has_value();
        // The server assigns event numbers at run time, so damage events are recognised relative
        // to this base.
        link->damage_event_base_ = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    }
    if (present(c, &xcb_randr_id)) {
        auto v = get_reply<xcb_randr_query_version_reply>(c, xcb_randr_query_version(c, 1, 5),
                                                          "RRQueryVersion");
        // Monitor requests arrived with RandR 1.5, so 1.4 fails here while 1.5 and 2.0 pass.
        link->has_monitors_ = v && ((*v)->major_version > 1 ||
                                    ((*v)->major_version == 1 && (*v)->minor_version >= 5));
    }
    return link;
}

X11Link::~X11Link() {
    segments_.clear();  // detaching needs the connection
    if (ewmh_ready_) xcb_ewmh_connection_wipe(&ewmh_);
    if (conn_) xcb_disconnect(conn_);
}

void X11Link::drain_events() {
    // Polling does not block; the loop ends once no event is queued.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(conn_)}) {
    }
}

// If opening fails, link_ stays empty and the lock is released, so the next call tries again.
std::expected<X11Connection::Guard, std::string> X11Connection::acquire() {
    std::unique_lock lock(mutex_);
    if (link_ && link_->broken()) link_.reset();
    if (!link_) {
        auto opened = X11Link::open(use_shm_);
        if (!opened) return std::unexpected(opened.error());
        link_ = std::move(*opened);
    }
    // Events left from earlier use are discarded, so they neither pile up nor reach the new
    // holder.
    link_->drain_events();
    return Guard(std::move(lock), *link_);
}

}  // namespace kelpmoor_lib::platform::x11
