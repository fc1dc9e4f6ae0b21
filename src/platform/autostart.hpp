#pragma once
// Start at login: whether the program starts with the user's session, and switching it.

#include <expected>
#include <string>

namespace kelpmoor_lib::platform {

class Autostart {
  public:
    virtual ~Autostart() = default;

    // Any failure to read the entry reads as off. Any thread.
    virtual bool autostart_enabled() const = 0;
    // Fails with a German text. Any thread.
    virtual std::expected<void, std::string> set_autostart(bool on) const = 0;
};

}  // namespace kelpmoor_lib::platform
