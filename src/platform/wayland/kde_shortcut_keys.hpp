#pragma once
// KDE's shortcut server keeps a shortcut's key once it has one: KDE's portal proposes a trigger
// only for a shortcut the server does not know yet, in the same session as in a new one. So a
// trigger changed in the settings reaches KDE once the server has forgotten that shortcut: only
// the program's own shortcuts, only those whose trigger changed since the desktop last took
// them (in this run or an earlier one), just before the new session.

#include <gio/gio.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/global_shortcuts.hpp"

namespace kelpmoor_lib::platform::wayland {

// Whether KDE keeps the shortcuts on this desktop, from $XDG_CURRENT_DESKTOP.
bool kde_keeps_shortcuts(std::string_view current_desktop);

// Each shortcut's proposed trigger by its id ("" for none).
using Triggers = std::map<std::string, std::string, std::less<>>;
Triggers triggers_of(const std::vector<ShortcutRequest>& shortcuts);

// The ids of the shortcuts in now whose proposed trigger differs from before (added, changed
// or dropped); a shortcut before does not name is new to the desktop, which takes its trigger.
std::vector<std::string> changed_triggers(const Triggers& before,
                                          const std::vector<ShortcutRequest>& now);

// The triggers kept in file (a JSON object of id → trigger); none when it is missing or
// unreadable, so nothing counts as changed.
Triggers read_triggers(const std::filesystem::path& file);
// Replaces file with the triggers, creating its folder; the error's text when that failed.
std::expected<void, std::string> keep_triggers(const std::filesystem::path& file,
                                               const Triggers& triggers);

// Has KDE's shortcut server (org.kde.kglobalaccel) forget these shortcuts of each of the
// components, which frees their keys. Stops at the first failure: its text.
std::expected<void, std::string> forget_kde_shortcuts(GDBusConnection* bus,
                                                      std::span<const std::string> components,
                                                      const std::vector<std::string>& ids);

}  // namespace kelpmoor_lib::platform::wayland
