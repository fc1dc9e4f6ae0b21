/*
 * Looks for the two kinds of tray host independently, one over the session bus and one over a
 * short-lived X connection. Each probe answers a plain bool and treats its own failures as
 * absence, so one failing does not affect the other's result.
 */
#include "platform/linux/tray_hosts.hpp"

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "glib_handles/handles.hpp"

namespace kelpmoor_lib::platform::x11 {
namespace {

bool watcher_present() {
    // Either failure only means no watcher: the errors themselves are not wanted.
    glib::Object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return false;
    // The call waits at most 2000 ms, so a bus that does not answer counts as no watcher.
    glib::Variant reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
    if (!reply) return false;
    // g_variant_get writes a whole gboolean, which is an int; a C++ bool would be too small for
    // it.
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned != FALSE;
}

bool system_tray_present() {
    int screen = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> conn(xcb_connect(nullptr, &screen),
                                                                      xcb_disconnect);
    // xcb_connect returns a connection object even when it fails, so the error is asked for here
    // and the object still has to be disconnected.
    if (xcb_connection_has_error(conn.get())) return false;
    // The selection is per screen: on screen 0 the name is _NET_SYSTEM_TRAY_S0.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            conn.get(),
            xcb_intern_atom(conn.get(), 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr),
        std::free);
    if (!atom) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(conn.get(), xcb_get_selection_owner(conn.get(), atom->atom),
                                      nullptr),
        std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

TrayHosts find_tray_hosts() { return {watcher_present(), system_tray_present()}; }

}  // namespace kelpmoor_lib::platform::x11
