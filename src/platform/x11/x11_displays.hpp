#pragma once
// Displays on X11: the RandR 1.5 monitors, those without outputs included (monitors made with
// `xrandr --setmonitor … none` are real to the user but unknown to GDK).

#include <functional>
#include <memory>

#include "platform/displays.hpp"
#include "platform/x11/x11_connection.hpp"

namespace kelpmoor_lib::platform::x11 {

class X11Displays final : public Displays {
  public:
    // scale_factor: X11 has one integer scale for every monitor; the desktop shell knows it.
    X11Displays(std::shared_ptr<X11Connection> connection, std::function<int()> scale_factor);

    std::expected<std::vector<Display>, std::string> list_displays() override;

  private:
    std::shared_ptr<X11Connection> connection_;
    std::function<int()> scale_factor_;
};

// The monitors on an acquired link (without scale). Shared with the grab warm-up.
std::expected<std::vector<Display>, std::string> read_monitors(X11Link& link);

}  // namespace kelpmoor_lib::platform::x11
