#pragma once
// Where the mouse pointer is.

#include "platform/geometry.hpp"

#include <expected>
#include <string>

namespace kelpmoor_lib::platform {

class Pointer {
public:
    virtual ~Pointer() = default;
    // The pointer in physical desktop coordinates. Any thread; blocks. Fails with the
    // system's message.
    virtual std::expected<PhysicalPoint, std::string> pointer_position() = 0;
};

}  // namespace kelpmoor_lib::platform
