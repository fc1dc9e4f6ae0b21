#pragma once
// Accelerator texts ("CmdOrCtrl+Shift+1", "Control+Alt+Super+KeyT", "F13"): modifier names
// and one key joined by "+", shared by the hotkeys and the tray menu's accelerator column.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_grabber.hpp"

namespace kelpmoor_lib::hotkeys {

// Parses an accelerator. Modifiers come in any order and may repeat; names ignore ASCII case.
// Control: "Control", "Ctrl", "CmdOrCtrl", "CommandOrControl"; Alt: "Alt", "Option";
// "Shift"; Super: "Super", "Meta", "Cmd", "Command". The last part is the key (key_names.hpp).
// Fails with a German reason.
std::expected<platform::KeyChord, std::string> parse_accelerator(std::string_view text);

// What a GTK menu item takes as its accelerator: a keyval and a GdkModifierType mask.
struct TrayAccelerator {
    uint32_t keyval = 0;
    uint32_t modifiers = 0;
    bool operator==(const TrayAccelerator&) const = default;
};

// GdkModifierType bits, spelled out so this module needs no GDK headers.
inline constexpr uint32_t kGdkShiftMask = 1u << 0;
inline constexpr uint32_t kGdkControlMask = 1u << 2;
inline constexpr uint32_t kGdkMod1Mask = 1u << 3;
inline constexpr uint32_t kGdkSuperMask = 1u << 26;

// The tray's form of an accelerator text; none when the text does not parse.
std::optional<TrayAccelerator> tray_accelerator(std::string_view text);

}  // namespace kelpmoor_lib::hotkeys
