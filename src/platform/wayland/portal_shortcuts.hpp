#pragma once
// The program's shortcuts through the GlobalShortcuts portal (KDE Plasma 5.27+, GNOME 48+,
// Hyprland): one portal session holds every shortcut; a new set closes it and opens another.
// The session is made with the shortcuts in its options too, as KDE 5.27 expects them there.
// On KDE, which keeps a key once given, a shortcut whose trigger changed is forgotten there
// first (kde_shortcut_keys.hpp).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/global_shortcuts.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::platform::wayland {

class PortalShortcuts final : public GlobalShortcuts {
  public:
    // Whether the session bus's portal offers global shortcuts. Any thread; one round trip.
    static bool offered();

    // Gets the activation token that newer desktops send with a press (on the portal's thread,
    // before the press itself), with which the action's window may come to the front.
    using TakeToken = std::function<void(std::string token)>;
    // The portal's thread starts through runner. taken_file keeps, on KDE, the triggers the
    // desktop last took, so a trigger changed before a later run moves the key too; "": none.
    PortalShortcuts(threads::Runner& runner, std::filesystem::path taken_file,
                    TakeToken take_token = {});
    ~PortalShortcuts() override;
    // The portal's calls run on a thread of their own; presses arrive there too.
    void bind(std::vector<ShortcutRequest> shortcuts,
              std::function<void(std::string_view id)> on_activated,
              std::function<void(bool taken)> on_answer) override;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace kelpmoor_lib::platform::wayland
