#pragma once
// Key names of accelerator texts: the physical key codes the settings page writes (KeyA,
// Digit1, F5, ArrowUp, Numpad1, ...), a few hand-written names (Up, Esc, Return, Plus) and
// bare characters ("1", "T", "ä"), each resolved to a keysym and, for physical codes, the
// key's evdev scancode.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelpmoor_lib::hotkeys {

struct KeyInfo {
    uint32_t keysym = 0;               // first-level symbol (X keysym = GDK keyval)
    std::optional<uint16_t> scancode;  // evdev scancode; none for a bare character
    bool layout_key = false;           // letter, digit or punctuation key
};

// Names are matched without regard to ASCII case; a bare letter stands for its key in
// either case. None for an unknown name, a modifier key or a control character.
std::optional<KeyInfo> lookup_key(std::string_view name);

// The keysym of a character (letters in lower case); none for control characters.
std::optional<uint32_t> keysym_for_char(char32_t c);

}  // namespace kelpmoor_lib::hotkeys
