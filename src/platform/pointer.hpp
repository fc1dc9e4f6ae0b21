#pragma once
// Where the mouse pointer is.

#include <expected>
#include <string>

#include "geometry/physical.hpp"

namespace kelpmoor_lib::platform {

class Pointer {
  public:
    virtual ~Pointer() = default;
    // The pointer in physical desktop coordinates. Any thread; blocks. Fails with the
    // system's message.
    virtual std::expected<geometry::PhysicalPoint, std::string> pointer_position() = 0;
};

}  // namespace kelpmoor_lib::platform
