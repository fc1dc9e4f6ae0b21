#pragma once
// Typing into the focused window through the RemoteDesktop portal (GNOME, KDE): a session with
// a keyboard device, asked for once and then restored by its token, whose keys the desktop
// types wherever the keyboard focus is.

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/input.hpp"
#include "platform/wayland/portal_session.hpp"

namespace kelpmoor_lib::platform::wayland {

class PortalKeyboardInput final : public Input {
  public:
    // token_file: the session's restore token, read and replaced.
    explicit PortalKeyboardInput(std::filesystem::path token_file)
        : token_file_(std::move(token_file)) {}
    ~PortalKeyboardInput() override;
    // Whether the portal offers RemoteDesktop with a keyboard. Any thread.
    static bool offered();

    std::expected<void, std::string> activate(uint32_t window) override;
    std::expected<void, std::string> raise_and_focus(uint32_t window) override;
    // Opens the session at the first keys (the desktop may ask the user then). Worker threads.
    std::size_t send_keys(std::span<const KeyStroke> keys) override;
    bool types_into_focused_only() const override { return true; }

  private:
    std::expected<void, std::string> ensure_session();

    std::filesystem::path token_file_;
    std::mutex mutex_;
    std::unique_ptr<PortalSession> session_;
};

}  // namespace kelpmoor_lib::platform::wayland
