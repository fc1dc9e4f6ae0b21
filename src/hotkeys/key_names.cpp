/*
 * Turns the text name of a key into a keysym and, where the name stands for a physical key, its
 * evdev scancode. A text holding one code point is settled by its character alone and goes no
 * further. Longer names are tried against the numbered and lettered families, whose codes are
 * computed or indexed, and then against a fixed table that also holds the aliases. Matching
 * ignores ASCII case throughout, and a name that no stage knows gives none.
 */
#include "hotkeys/key_names.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "wire/utf8.hpp"

namespace kelpmoor_lib::hotkeys {
namespace {

// One row of the table that lookup_key scans after the generated families; several rows may share
// a scancode and keysym, as ArrowUp and Up do.
struct NamedKey {
    std::string_view name;
    uint16_t scancode;  // 0: none (resolved by keysym alone)
    uint32_t keysym;
    // Handed on unchanged as KeyInfo::layout_key; true here for the punctuation keys, false for
    // Space, editing, navigation, keypad and media keys.
    bool layout_key;
};

// Physical codes beyond the generated families (KeyA-Z, Digit0-9, F1-F24, Numpad0-9), then
// hand-written aliases. Scancodes from linux/input-event-codes.h.
constexpr std::array kNamedKeys = {
    NamedKey{"Backquote", 41, 0x0060, true},
    NamedKey{"Minus", 12, 0x002d, true},
    NamedKey{"Equal", 13, 0x003d, true},
    NamedKey{"BracketLeft", 26, 0x005b, true},
    NamedKey{"BracketRight", 27, 0x005d, true},
    NamedKey{"Backslash", 43, 0x005c, true},
    NamedKey{"Semicolon", 39, 0x003b, true},
    NamedKey{"Quote", 40, 0x0027, true},
    NamedKey{"Comma", 51, 0x002c, true},
    NamedKey{"Period", 52, 0x002e, true},
    NamedKey{"Slash", 53, 0x002f, true},
    NamedKey{"IntlBackslash", 86, 0x003c, true},
    NamedKey{"IntlRo", 89, 0x005c, true},
    NamedKey{"IntlYen", 124, 0x00a5, true},
    NamedKey{"Space", 57, 0x0020, false},
    NamedKey{"Escape", 1, 0xff1b, false},
    NamedKey{"Backspace", 14, 0xff08, false},
    NamedKey{"Tab", 15, 0xff09, false},
    NamedKey{"Enter", 28, 0xff0d, false},
    NamedKey{"ScrollLock", 70, 0xff14, false},
    NamedKey{"PrintScreen", 99, 0xff61, false},
    NamedKey{"Pause", 119, 0xff13, false},
    NamedKey{"ContextMenu", 127, 0xff67, false},
    NamedKey{"Insert", 110, 0xff63, false},
    NamedKey{"Delete", 111, 0xffff, false},
    NamedKey{"Home", 102, 0xff50, false},
    NamedKey{"End", 107, 0xff57, false},
    NamedKey{"PageUp", 104, 0xff55, false},
    NamedKey{"PageDown", 109, 0xff56, false},
    NamedKey{"ArrowUp", 103, 0xff52, false},
    NamedKey{"ArrowDown", 108, 0xff54, false},
    NamedKey{"ArrowLeft", 105, 0xff51, false},
    NamedKey{"ArrowRight", 106, 0xff53, false},
    NamedKey{"NumpadSubtract", 74, 0xffad, false},
    NamedKey{"NumpadAdd", 78, 0xffab, false},
    NamedKey{"NumpadDecimal", 83, 0xffae, false},
    NamedKey{"NumpadMultiply", 55, 0xffaa, false},
    NamedKey{"NumpadDivide", 98, 0xffaf, false},
    NamedKey{"NumpadEnter", 96, 0xff8d, false},
    NamedKey{"NumpadEqual", 117, 0xffbd, false},
    NamedKey{"AudioVolumeMute", 113, 0x1008ff12, false},
    NamedKey{"AudioVolumeDown", 114, 0x1008ff11, false},
    NamedKey{"AudioVolumeUp", 115, 0x1008ff13, false},
    NamedKey{"MediaPlayPause", 164, 0x1008ff14, false},
    NamedKey{"MediaStop", 166, 0x1008ff15, false},
    NamedKey{"MediaTrackPrevious", 165, 0x1008ff16, false},
    NamedKey{"MediaTrackNext", 163, 0x1008ff17, false},
    // Aliases for texts written by hand.
    NamedKey{"Up", 103, 0xff52, false},
    NamedKey{"Down", 108, 0xff54, false},
    NamedKey{"Left", 105, 0xff51, false},
    NamedKey{"Right", 106, 0xff53, false},
    NamedKey{"Esc", 1, 0xff1b, false},
    NamedKey{"Return", 28, 0xff0d, false},
    NamedKey{"Plus", 0, 0x002b, false},
};

// Evdev scancodes of KeyA to KeyZ.
constexpr std::array<uint16_t, 26> kLetterScancodes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                       36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                       31, 20, 22, 47, 17, 45, 21, 44};
// Evdev scancodes of Numpad0 to Numpad9.
constexpr std::array<uint16_t, 10> kNumpadScancodes = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};

// Folds ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// "prefix" followed by the rest, ignoring case in the prefix.
std::optional<std::string_view> after_prefix(std::string_view name, std::string_view prefix) {
    // The "<=" refuses a name that is only the prefix, so a returned rest has at least one
    // character: "Key" gives none, "KeyA" gives "A".
    if (name.size() <= prefix.size() || !iequals(name.substr(0, prefix.size()), prefix))
        return std::nullopt;
    // The result is a view into name and keeps its original case, so callers fold it themselves
    // where they need to.
    return name.substr(prefix.size());
}

// A decimal number without sign or leading zero.
std::optional<unsigned> small_number(std::string_view digits) {
    // Two digits are enough for F24, and they keep the value below 100. "0" is refused along with
    // "05".
    if (digits.empty() || digits.size() > 2 || digits.front() == '0') return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit and still reports success, so "1a"
    // is caught only by end falling short of the text's end.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The one code point of a text, when it holds exactly one.
std::optional<char32_t> single_code_point(std::string_view text) {
    // Four bytes is the longest UTF-8 sequence. Checking validity first means the first byte is a
    // real lead byte, which the length choice below relies on.
    if (text.empty() || text.size() > 4 || !wire::is_valid_utf8(text)) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(text[0]);
    const std::size_t length = b0 < 0x80 ? 1 : b0 < 0xe0 ? 2 : b0 < 0xf0 ? 3 : 4;
    // Refuses texts of several characters that fit in four bytes: "Home" has an ASCII first byte,
    // so length is 1 against a size of 4, and the name goes on to the later stages.
    if (length != text.size()) return std::nullopt;
    // Keeps the payload bits of the lead byte, fewer the longer the sequence is.
    char32_t c = length == 1   ? b0
                 : length == 2 ? (b0 & 0x1f)
                 : length == 3 ? (b0 & 0x0f)
                               : (b0 & 0x07);
    // Each continuation byte adds six bits. For "ä" (C3 A4) the lead byte leaves 3, and 3 << 6 |
    // 0x24 gives U+00E4.
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3f);
    return c;
}

// Covers the key families whose codes follow a pattern or a small array. A prefix that matches
// with an unsuitable rest falls through, so NumpadAdd still reaches the named table.
std::optional<KeyInfo> generated_family(std::string_view name) {
    if (auto rest = after_prefix(name, "Key"); rest && rest->size() == 1) {
        const char c = lower((*rest)[0]);
        // The range check also guards the array index. KeyQ gives index 16, scancode 16 and keysym
        // 'q'.
        if (c >= 'a' && c <= 'z')
            return KeyInfo{static_cast<uint32_t>(c), kLetterScancodes[c - 'a'], true};
    }
    if (auto rest = after_prefix(name, "Digit"); rest && rest->size() == 1) {
        const char c = (*rest)[0];
        // The digit row runs 1 to 9 and then 0, so Digit1 is scancode 2, Digit9 is 10 and Digit0
        // is 11.
        if (c >= '0' && c <= '9')
            return KeyInfo{static_cast<uint32_t>(c),
                           static_cast<uint16_t>(c == '0' ? 11 : c - '0' + 1), true};
    }
    if (auto rest = after_prefix(name, "Numpad"); rest && rest->size() == 1) {
        const char c = (*rest)[0];
        // Keypad keysyms are consecutive from 0xffb0, but the scancodes follow the rows of the
        // keypad and need the array: Numpad7 gives 0xffb7 and 71.
        if (c >= '0' && c <= '9')
            return KeyInfo{0xffb0u + static_cast<uint32_t>(c - '0'), kNumpadScancodes[c - '0'],
                           false};
    }
    if (auto rest = after_prefix(name, "F")) {
        if (auto n = small_number(*rest); n && *n >= 1 && *n <= 24) {
            // Evdev numbers the function keys in three separate runs: F1 to F10 are 59 to 68, F11
            // and F12 are 87 and 88, F13 to F24 are 183 to 194.
            const auto scancode = static_cast<uint16_t>(*n <= 10   ? 58 + *n
                                                        : *n <= 12 ? 76 + *n
                                                                   : 170 + *n);
            // The keysyms have no such gaps: F1 is 0xffbe and F24 is 0xffd5.
            return KeyInfo{0xffbdu + *n, scancode, false};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint32_t> keysym_for_char(char32_t c) {
    // Refuses both control ranges, 0x00 to 0x1f and 0x7f to 0x9f, and values beyond Unicode.
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c > 0x10ffff) return std::nullopt;
    // A capital shares its key with the small letter, and the keysym wanted is the one without
    // Shift.
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A' + 'a');
    if (c < 0x7f) return static_cast<uint32_t>(c);
    if (c <= 0xff) {
        // Latin-1 capitals map to their small letters, except the multiplication sign.
        if (c >= 0xc0 && c <= 0xde && c != 0xd7) return static_cast<uint32_t>(c + 0x20);
        return static_cast<uint32_t>(c);
    }
    // Beyond Latin-1, X forms a keysym by adding the code point to 0x01000000, so € (U+20AC)
    // becomes 0x010020ac.
    return 0x01000000u | static_cast<uint32_t>(c);
}

std::optional<KeyInfo> lookup_key(std::string_view name) {
    // A bare character names a symbol and not a position, so it carries no scancode: "1" gives
    // keysym 0x31 alone, while "Digit1" adds scancode 2. A control character ends here with none.
    if (auto c = single_code_point(name)) {
        if (auto keysym = keysym_for_char(*c)) return KeyInfo{*keysym, std::nullopt, false};
        return std::nullopt;
    }
    if (auto key = generated_family(name)) return key;
    for (const NamedKey& key : kNamedKeys) {
        if (!iequals(key.name, name)) continue;
        KeyInfo info{key.keysym, std::nullopt, key.layout_key};
        // A zero scancode in the table becomes an empty optional, so Plus resolves by its keysym
        // alone, just as "+" does.
        if (key.scancode != 0) info.scancode = key.scancode;
        return info;
    }
    return std::nullopt;
}

}  // namespace kelpmoor_lib::hotkeys
