#pragma once
// The window list on X11 from the window manager's EWMH properties: _NET_CLIENT_LIST for the
// order, _NET_CLIENT_LIST_STACKING (bottom to top) for z, _NET_ACTIVE_WINDOW for the focus.

#include <memory>

#include "platform/window_stack.hpp"
#include "platform/x11/x11_connection.hpp"

namespace kelpmoor_lib::platform::x11 {

class X11WindowStack final : public WindowStack {
  public:
    explicit X11WindowStack(std::shared_ptr<X11Connection> connection)
        : connection_(std::move(connection)) {}

    std::expected<std::vector<TopLevel>, std::string> list_windows() override;
    std::expected<std::optional<uint32_t>, std::string> active_window() override;

  private:
    std::shared_ptr<X11Connection> connection_;
};

// Application name from WM_CLASS ("instance\0class\0": the class), else the process's
// /proc/<pid>/comm, else empty.
std::string application_name(std::string_view wm_class, uint32_t pid);

}  // namespace kelpmoor_lib::platform::x11
