#pragma once
// The program's global hotkeys: the X11 key grabber and the registry over it, kept for the
// whole run so the settings page can suspend and resume them.

#include <memory>
#include <string>
#include <vector>

#include "hotkeys/hotkey_registry.hpp"
#include "platform/key_grabber.hpp"
#include "settings/settings.hpp"
#include "shell/app.hpp"

namespace kelpmoor_lib {

class HotkeyService {
  public:
    // A pressed hotkey runs its action on the main loop.
    explicit HotkeyService(shell::App app);

    // Binds the set accelerators; one failure text per hotkey that could not be bound.
    // Main thread.
    std::vector<std::string> register_hotkeys(const settings::Hotkeys& hotkeys);
    void suspend();
    // A page that suspended the hotkeys and was then reloaded can no longer resume them: bind
    // these again when they are suspended. Main thread.
    void resume_if_suspended(const settings::Hotkeys& hotkeys);

  private:
    shell::App app_;
    std::unique_ptr<platform::KeyGrabber> grabber_;
    std::unique_ptr<hotkeys::HotkeyRegistry> registry_;
    std::string unavailable_;  // why no grabber could be opened
};

}  // namespace kelpmoor_lib
