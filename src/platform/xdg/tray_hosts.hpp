#pragma once
// The tray hosts of an X11 desktop: a StatusNotifierWatcher on the session bus or an XEmbed
// system tray. This header is free of X11 types.

#include "platform/tray_hosts.hpp"

namespace kelpmoor_lib::platform::xdg {

// Asks the session bus and the X server once each; what cannot be asked counts as absent.
// Any thread; blocks for one round trip each.
TrayHosts find_tray_hosts();

}  // namespace kelpmoor_lib::platform::xdg
