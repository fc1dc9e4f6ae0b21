/*
 * Turns an accelerator text into a key chord: the text is split at every plus, the last part is
 * looked up as the key, and the parts before it are gathered into a modifier mask. The tray's form
 * is derived from that same parse, so both accept exactly the same texts. No state is kept, and
 * the first problem found ends the parse.
 */
#include "hotkeys/accelerator.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "hotkeys/key_names.hpp"

namespace kelpmoor_lib::hotkeys {
namespace {

struct ModifierName {
    std::string_view name;
    uint8_t bit;
};

// "CmdOrCtrl" is the Control key here; "Cmd" alone names the system key, as on the page.
constexpr std::array kModifierNames = {
    ModifierName{"control", platform::kModControl},
    ModifierName{"ctrl", platform::kModControl},
    ModifierName{"cmdorctrl", platform::kModControl},
    ModifierName{"commandorcontrol", platform::kModControl},
    ModifierName{"alt", platform::kModAlt},
    ModifierName{"option", platform::kModAlt},
    ModifierName{"shift", platform::kModShift},
    ModifierName{"super", platform::kModSuper},
    ModifierName{"meta", platform::kModSuper},
    ModifierName{"cmd", platform::kModSuper},
    ModifierName{"command", platform::kModSuper},
};

// Lowers only the letters of part, so the names in the table must themselves be lower case or they
// would never match.
std::optional<uint8_t> modifier_bit(std::string_view part) {
    for (const ModifierName& m : kModifierNames) {
        if (m.name.size() != part.size()) continue;
        const bool same = std::equal(part.begin(), part.end(), m.name.begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
        if (same) return m.bit;
    }
    return std::nullopt;
}

// Gives at least one part, empty ones included: "Ctrl+" gives "Ctrl" and "". The parts are views
// into text and live no longer than its characters.
std::vector<std::string_view> split_plus(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        parts.push_back(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
        if (plus == std::string_view::npos) return parts;
        start = plus + 1;
    }
}

std::string quoted(std::string_view part) { return "„" + std::string(part) + "“"; }

}  // namespace

std::expected<platform::KeyChord, std::string> parse_accelerator(std::string_view text) {
    if (text.empty()) return std::unexpected("Das Kürzel ist leer");
    const std::vector<std::string_view> parts = split_plus(text);
    const std::string_view key_part = parts.back();
    // Tested before the other parts, so "Ctrl+Shift" and "Ctrl+" both report the missing key.
    if (key_part.empty() || modifier_bit(key_part)) return std::unexpected("Die Taste fehlt");

    platform::KeyChord chord;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part.empty()) return std::unexpected("Das Kürzel hat einen leeren Teil");
        if (auto bit = modifier_bit(part)) {
            chord.modifiers |= *bit;
            continue;
        }
        // The parse fails either way; the lookup only tells a second key from an unknown name.
        if (lookup_key(part)) return std::unexpected("Das Kürzel hat mehr als eine Taste");
        return std::unexpected("Unbekannte Zusatztaste " + quoted(part));
    }
    const std::optional<KeyInfo> key = lookup_key(key_part);
    if (!key) return std::unexpected("Unbekannte Taste " + quoted(key_part));
    chord.keysym = key->keysym;
    chord.scancode = key->scancode;
    chord.layout_key = key->layout_key;
    chord.key_name = std::string(key_part);
    return chord;
}

std::optional<TrayAccelerator> tray_accelerator(std::string_view text) {
    auto chord = parse_accelerator(text);
    if (!chord) return std::nullopt;
    TrayAccelerator result{chord->keysym, 0};
    // The chord's modifier bits fit in a byte while the GDK super bit is 1 << 26, so each modifier
    // is translated on its own: shift and control give 1 | 4 = 5.
    if (chord->modifiers & platform::kModShift) result.modifiers |= kGdkShiftMask;
    if (chord->modifiers & platform::kModControl) result.modifiers |= kGdkControlMask;
    if (chord->modifiers & platform::kModAlt) result.modifiers |= kGdkMod1Mask;
    if (chord->modifiers & platform::kModSuper) result.modifiers |= kGdkSuperMask;
    return result;
}

}  // namespace kelpmoor_lib::hotkeys
