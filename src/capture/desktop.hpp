#pragma once
// The desktop services the capture operations ask, and who "we" are. The operations keep no
// state: every call asks these afresh.

#include <cstdint>

#include "platform/displays.hpp"
#include "platform/pointer.hpp"
#include "platform/stills.hpp"
#include "platform/window_stack.hpp"

namespace kelpmoor_lib::capture {

struct Desktop {
    platform::Displays& displays;
    platform::Pointer& pointer;
    platform::WindowStack& window_stack;
    platform::Stills& stills;
    uint32_t own_pid;  // windows of this process are never offered for capture
};

}  // namespace kelpmoor_lib::capture
