#pragma once
// Shortcuts the desktop itself keeps for the program (the GlobalShortcuts portal on Wayland):
// the program names each shortcut and proposes a trigger; the desktop (and its user) decide
// the keys and report presses.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpmoor_lib::platform {

struct ShortcutRequest {
    std::string id;                 // stable: the action's id
    std::string description;        // shown by the desktop, German
    std::string preferred_trigger;  // "CTRL+SHIFT+1"; empty: none proposed
    bool operator==(const ShortcutRequest&) const = default;
};

class GlobalShortcuts {
  public:
    virtual ~GlobalShortcuts() = default;
    // Replaces the program's shortcuts with these. Returns at once: the desktop may ask its
    // user first; what fails is logged. on_activated gets the id of each pressed shortcut,
    // on_answer once whether the desktop took the shortcuts (false: it refused them all), both
    // on the shortcuts' own thread. Main thread.
    virtual void bind(std::vector<ShortcutRequest> shortcuts,
                      std::function<void(std::string_view id)> on_activated,
                      std::function<void(bool taken)> on_answer) = 0;
};

}  // namespace kelpmoor_lib::platform
