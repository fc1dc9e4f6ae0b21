#pragma once
// Bringing another application's window to the front and typing into it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kelpmoor_lib::platform {

// One synthetic key event; the keysym is X11's (XK_Control_L = 0xffe3, XK_v = 0x76).
struct KeyStroke {
    uint32_t keysym = 0;
    bool press = true;
    bool operator==(const KeyStroke&) const = default;
};

class Input {
  public:
    virtual ~Input() = default;

    // Asks the window manager to make the window active (as a pager would). Any thread.
    virtual std::expected<void, std::string> activate(uint32_t window) = 0;
    // Raises the window, gives it the keyboard focus itself, and asks for activation once
    // more: for a window manager that ignored the first request.
    virtual std::expected<void, std::string> raise_and_focus(uint32_t window) = 0;
    // Sends the events in order to whatever has the focus; answers how many were sent. An
    // event whose keysym no key produces is not sent. Any thread; flushed before returning.
    virtual std::size_t send_keys(std::span<const KeyStroke> keys) = 0;
    // Where no program may bring another one's window forward (Wayland): the keys go to the
    // window that has the focus, and activate / raise_and_focus only fail.
    virtual bool types_into_focused_only() const { return false; }
};

}  // namespace kelpmoor_lib::platform
