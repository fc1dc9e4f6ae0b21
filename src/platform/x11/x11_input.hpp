/*
 * Declares an Input that acquires the shared connection anew for each operation and keeps no other
 * state. X11Connection is only forward-declared, so this header itself includes no XCB header.
 */
#pragma once
// Input on X11: _NET_ACTIVE_WINDOW client messages and XTest key events.

#include <memory>

#include "platform/input.hpp"

namespace kelpmoor_lib::platform::x11 {

class X11Connection;

class X11Input final : public Input {
  public:
    explicit X11Input(std::shared_ptr<X11Connection> connection)
        : connection_(std::move(connection)) {}

    std::expected<void, std::string> activate(uint32_t window) override;
    std::expected<void, std::string> raise_and_focus(uint32_t window) override;
    std::size_t send_keys(std::span<const KeyStroke> keys) override;

  private:
    std::shared_ptr<X11Connection> connection_;
};

}  // namespace kelpmoor_lib::platform::x11
