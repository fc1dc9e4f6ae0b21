#pragma once
// The window pick on desktops whose Screenshot portal has a dialog of its own (GNOME, KDE):
// the portal's interactive screenshot, in which the user may pick a window.

#include <functional>
#include <string>

#include "platform/wayland/portal.hpp"
#include "platform/window_dialog.hpp"

namespace kelpmoor_lib::platform::wayland {

class PortalWindowDialog final : public WindowDialog {
  public:
    // parent_window: as WaylandStills's, asked on the worker that picks.
    explicit PortalWindowDialog(ParentWindowSource parent_window)
        : parent_window_(std::move(parent_window)) {}

    std::expected<std::optional<image::SharedImage>, std::string> pick() override;

  private:
    ParentWindowSource parent_window_;
};

}  // namespace kelpmoor_lib::platform::wayland
