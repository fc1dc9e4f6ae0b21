#pragma once
// The program's actions as shortcuts a desktop keeps for it: every action with a German
// description, the settings' accelerators as the proposed triggers.

#include <string>
#include <vector>

#include "platform/global_shortcuts.hpp"
#include "platform/key_grabber.hpp"
#include "settings/settings.hpp"

namespace kelpmoor_lib::hotkeys {

// A chord in the shortcuts' trigger notation: modifiers CTRL, ALT, SHIFT, LOGO joined by "+",
// then the key's keysym name ("CTRL+SHIFT+1", "LOGO+a", "ALT+F5").
std::string trigger_of(const platform::KeyChord& chord);

// One request per action, in the actions' order; an accelerator that does not parse proposes
// no trigger.
std::vector<platform::ShortcutRequest> shortcut_requests(const settings::Hotkeys& hotkeys);

}  // namespace kelpmoor_lib::hotkeys
