#pragma once
// Whether anything on this desktop shows tray icons: a StatusNotifierWatcher on the session bus
// or an XEmbed system tray. Stock desktops without either show no icon at all.
// This header is free of X11 types.

namespace kelpmoor_lib::platform::x11 {

struct TrayHosts {
    bool status_notifier_watcher = false;  // org.kde.StatusNotifierWatcher has an owner
    bool xembed_tray = false;              // _NET_SYSTEM_TRAY_S<screen> has an owner
};

// Asks the session bus and the X server once each; what cannot be asked counts as absent.
// Any thread; blocks for one round trip each.
TrayHosts find_tray_hosts();

}  // namespace kelpmoor_lib::platform::x11
