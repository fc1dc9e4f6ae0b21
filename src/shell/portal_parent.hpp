#pragma once
// A window of ours lent to the desktop's portal as the parent of its dialogs (the access
// question of the first screenshot, the screenshot dialog): the desktop shows a dialog only for
// the application that has the focus, and places it over that application's window.

#include <memory>
#include <string>

namespace kelpmoor_lib::shell {

struct PortalParent {
    std::string handle;              // "" (none) or "wayland:<exported handle>"
    std::shared_ptr<void> exported;  // the export ends when the last copy is gone
};

// The window of ours that has the focus, exported through xdg-foreign; none when no window of
// ours has it, outside Wayland, or when the compositor gives no handle within a second.
// Worker threads (it waits for the main loop).
PortalParent portal_parent_window();

}  // namespace kelpmoor_lib::shell
