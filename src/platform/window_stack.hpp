#pragma once
// The window manager's stacking list: the top-level windows of the desktop as the system
// lists them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "geometry/physical.hpp"

namespace kelpmoor_lib::platform {

// One application window. Reads that failed are none or empty; the caller decides.
struct TopLevel {
    uint32_t id = 0;  // on X11 the client window's XID
    bool minimised = false;
    // Stacking position, higher is nearer the top; none when it could not be read.
    std::optional<uint32_t> z;
    // Outer frame (decorations included, client-side shadows excluded) on the desktop.
    std::optional<geometry::PhysicalRect> frame;
    uint32_t pid = 0;   // 0 when the window does not say
    std::string app;    // application name; empty when unknown
    std::string title;  // valid UTF-8; empty when unknown
};

class WindowStack {
  public:
    virtual ~WindowStack() = default;
    // Windows that can be shown and captured (desktop and panel windows are left out;
    // minimised ones are listed and flagged), in the system's order. Any thread; blocks.
    virtual std::expected<std::vector<TopLevel>, std::string> list_windows() = 0;
    // Id of the window that has the focus; none when no window has it.
    virtual std::expected<std::optional<uint32_t>, std::string> active_window() = 0;
};

}  // namespace kelpmoor_lib::platform
