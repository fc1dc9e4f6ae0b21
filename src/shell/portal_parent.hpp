#pragma once
// A window of ours lent to the desktop's portal as the parent of its dialogs (the access
// question of the first screenshot, the screenshot dialog): the desktop shows a dialog only for
// the application that has the focus, and places it over that application's window.

#include <memory>
#include <string>

namespace kelpmoor_lib::shell {

struct PortalParent {
    std::string handle;              // "" (none) or "wayland:<exported handle>"
    std::shared_ptr<void> exported;  // the export (and a presented window) ends with the last copy
};

// The window of ours that has the focus, exported through xdg-foreign. Where none of ours has
// it and present_if_none, a small window of ours is presented to take the focus (it goes with
// the export). None outside Wayland, when no window of ours gets the focus, or when the
// compositor gives no handle within a second. Worker threads (it waits for the main loop).
PortalParent portal_parent_window(bool present_if_none = false);

}  // namespace kelpmoor_lib::shell
