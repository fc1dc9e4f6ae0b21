#pragma once
// The desktop as an ordinary Wayland client may know it: its displays (the compositor's
// outputs); no pointer position, window list or active window, and no typing into other
// applications; for those the answers stand in as the README's Wayland section says.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/displays.hpp"
#include "platform/input.hpp"
#include "platform/pointer.hpp"
#include "platform/wayland/wl_connection.hpp"
#include "platform/window_stack.hpp"

namespace kelpmoor_lib::platform::wayland {

// Said where a desktop keeps its windows to itself.
inline constexpr const char* kNoWindows =
    "Dieser Desktop gibt Programmen keine Fenster preis; nimm einen Bereich oder den ganzen "
    "Bildschirm auf";
inline constexpr const char* kNoTyping =
    "Dieser Desktop lässt Programme nicht in andere Fenster tippen";

class WaylandDisplays final : public Displays {
  public:
    explicit WaylandDisplays(std::shared_ptr<WaylandConnection> connection)
        : connection_(std::move(connection)) {}
    std::expected<std::vector<Display>, std::string> list_displays() override;

  private:
    std::shared_ptr<WaylandConnection> connection_;
};

// Wayland tells no client where the pointer is. Where the desktop names the output that has the
// focus (focused_output; sway), that display's centre stands for the pointer; elsewhere, and
// when asking fails, the primary display's centre (the first failure is logged).
class WaylandPointer final : public Pointer {
  public:
    using FocusedOutput = std::function<std::expected<std::string, std::string>()>;
    explicit WaylandPointer(Displays& displays, FocusedOutput focused_output = {})
        : displays_(displays), focused_output_(std::move(focused_output)) {}
    std::expected<geometry::PhysicalPoint, std::string> pointer_position() override;

  private:
    Displays& displays_;
    FocusedOutput focused_output_;
    std::atomic<bool> failure_logged_{false};
};

// No window list and no active window: a window pick or the active window's capture says so
// (the overlay offers regions only).
class WaylandWindowStack final : public WindowStack {
  public:
    std::expected<std::vector<TopLevel>, std::string> list_windows() override {
        return std::unexpected(std::string(kNoWindows));
    }
    std::expected<std::optional<uint32_t>, std::string> active_window() override {
        return std::unexpected(std::string(kNoWindows));
    }
};

class WaylandInput final : public Input {
  public:
    std::expected<void, std::string> activate(uint32_t) override {
        return std::unexpected(std::string(kNoTyping));
    }
    std::expected<void, std::string> raise_and_focus(uint32_t) override {
        return std::unexpected(std::string(kNoTyping));
    }
    std::size_t send_keys(std::span<const KeyStroke>) override { return 0; }
    bool types_into_focused_only() const override { return true; }
};

}  // namespace kelpmoor_lib::platform::wayland

namespace kelpmoor_lib::platform::wayland {

// Said in place of each hotkey where the desktop's portal takes no shortcuts.
inline constexpr const char* kShortcutsElsewhere =
    "Dieser Desktop vergibt Tastenkürzel in seinen eigenen Tastatureinstellungen";

}  // namespace kelpmoor_lib::platform::wayland
