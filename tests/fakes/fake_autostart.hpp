#pragma once
// Start at login for tests: a flag, and a failure the test may set.

#include <optional>
#include <string>

#include "platform/autostart.hpp"

namespace kelpmoor_test {

class FakeAutostart final : public kelpmoor_lib::platform::Autostart {
  public:
    bool autostart_enabled() const override { return enabled; }
    std::expected<void, std::string> set_autostart(bool on) const override {
        if (error) return std::unexpected(*error);
        enabled = on;
        return {};
    }

    mutable bool enabled = false;
    std::optional<std::string> error;
};

}  // namespace kelpmoor_test
