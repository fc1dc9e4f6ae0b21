#pragma once
// Whether anything on this desktop shows tray icons. Stock desktops without a host show no
// icon at all, and the indicator itself stays silent about it. Only a StatusNotifierItem host
// counts: the indicator's own XEmbed fallback is never taken (it reads past an array of its
// own inside libayatana-appindicator).

namespace kelpmoor_lib::platform {

struct TrayHosts {
    bool status_notifier_watcher = false;  // org.kde.StatusNotifierWatcher has an owner
};

}  // namespace kelpmoor_lib::platform
