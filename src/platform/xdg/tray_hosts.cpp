/*
 * Finds out over the session bus whether a StatusNotifierWatcher is running, with each failed step
 * read as no.
 */
#include "platform/xdg/tray_hosts.hpp"

#include <gio/gio.h>

#include <memory>

#include "glib_handles/handles.hpp"

namespace kelpmoor_lib::platform::xdg {
namespace {

bool watcher_present() {
    // Either failure only means no watcher: the errors themselves are not wanted.
    glib::Object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return false;
    // NameHasOwner is answered by the bus itself, so the watcher is neither contacted nor started.
    // The call gives up after 2000 ms.
    glib::Variant reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned != FALSE;
}

}  // namespace

TrayHosts find_tray_hosts() { return {watcher_present()}; }

}  // namespace kelpmoor_lib::platform::xdg
