#pragma once
// The tray menu as data: fifteen items with separators, labelled by the recording state and
// the pending update, each capture item showing its hotkey as the accelerator.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_host.hpp"
#include "recording/slot.hpp"
#include "settings/settings.hpp"

namespace kelpmoor_lib::tray {

// The quit item's id: not an action id, so only the menu-event handler's quit branch acts on it.
inline constexpr std::string_view kQuitItemId = "quit";

// "Update auf Version {} installieren …" with a pending version, else "Nach Updates suchen …".
std::string update_item_label(const std::optional<std::string>& version);

// The menu for these hotkeys, recording state and pending update version. A hotkey text that
// does not parse gives its item no accelerator. "record-fullscreen" exists only while idle.
platform::Menu tray_menu_items(const settings::Hotkeys& hotkeys, recording::RecordingState state,
                               const std::optional<std::string>& update_version);

// "● m:ss" for elapsed whole seconds (minutes unpadded); none clears the title.
std::optional<std::string> recording_time_title(std::optional<uint64_t> elapsed_seconds);

}  // namespace kelpmoor_lib::tray
