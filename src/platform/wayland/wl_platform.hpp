#pragma once
// The Wayland implementations of the platform interfaces over one connection of our own to the
// compositor and the desktop portal. This header is free of Wayland types.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "clipboard/clipboard.hpp"
#include "platform/displays.hpp"
#include "platform/input.hpp"
#include "platform/pointer.hpp"
#include "platform/stills.hpp"
#include "platform/wayland/portal.hpp"
#include "platform/window_dialog.hpp"
#include "platform/window_stack.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::platform::wayland {

class WaylandPlatform {
  public:
    // Connects to $WAYLAND_DISPLAY, its event thread started through runner. parent_window:
    // see WaylandStills; state_folder keeps what the desktop granted (empty: nothing is asked
    // for that would need keeping). Fails with a German text.
    static std::expected<std::unique_ptr<WaylandPlatform>, std::string> open(
        threads::Runner& runner, ParentWindowSource parent_window = {},
        const std::filesystem::path& state_folder = {});
    ~WaylandPlatform();
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    Displays& displays();
    Pointer& pointer();
    WindowStack& window_stack();
    Stills& stills();
    Input& input();
    // The compositor's own clipboard for clients without focus; null where it has none (GNOME),
    // and the toolkit's clipboard must serve.
    clipboard::Clipboard* clipboard();
    // The desktop's own capture dialog (GNOME, KDE); null where the desktop has none.
    WindowDialog* window_dialog();

    struct Parts;

  private:
    explicit WaylandPlatform(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace kelpmoor_lib::platform::wayland
