#pragma once
// Whether anything on this desktop shows tray icons. Stock desktops without a host show no
// icon at all, and the indicator itself stays silent about it.

namespace kelpmoor_lib::platform {

struct TrayHosts {
    bool status_notifier_watcher = false;  // org.kde.StatusNotifierWatcher has an owner
    bool xembed_tray = false;              // _NET_SYSTEM_TRAY_S<screen> has an owner

    bool any() const { return status_notifier_watcher || xembed_tray; }
};

}  // namespace kelpmoor_lib::platform
