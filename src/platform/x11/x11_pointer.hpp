#pragma once
// The pointer on X11: QueryPointer on the root window.

#include <memory>

#include "platform/pointer.hpp"
#include "platform/x11/x11_connection.hpp"

namespace kelpmoor_lib::platform::x11 {

class X11Pointer final : public Pointer {
  public:
    explicit X11Pointer(std::shared_ptr<X11Connection> connection)
        : connection_(std::move(connection)) {}

    std::expected<geometry::PhysicalPoint, std::string> pointer_position() override;

  private:
    std::shared_ptr<X11Connection> connection_;
};

}  // namespace kelpmoor_lib::platform::x11
