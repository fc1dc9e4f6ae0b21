#pragma once
// Typing into the focused window of another application through the compositor's virtual
// keyboard (zwp_virtual_keyboard_v1, offered by wlroots compositors): no dialog, the keys go
// wherever the keyboard focus is.

#include <wayland-client.h>

#include <memory>

#include "platform/input.hpp"
#include "platform/wayland/wl_connection.hpp"

namespace kelpmoor_lib::platform::wayland {

class VirtualKeyboardInput final : public Input {
  public:
    // The connection must offer the manager and a seat.
    explicit VirtualKeyboardInput(std::shared_ptr<WaylandConnection> connection);
    ~VirtualKeyboardInput() override;

    // No client may bring another one's window forward on Wayland.
    std::expected<void, std::string> activate(uint32_t window) override;
    std::expected<void, std::string> raise_and_focus(uint32_t window) override;
    std::size_t send_keys(std::span<const KeyStroke> keys) override;
    bool types_into_focused_only() const override { return true; }

    struct Keyboard;

  private:
    std::shared_ptr<WaylandConnection> connection_;
    std::unique_ptr<Keyboard> keyboard_;  // the connection thread's
};

}  // namespace kelpmoor_lib::platform::wayland
