/*
 * Builds the list of shortcut requests handed to the desktop. It first makes one request for each
 * action id with an empty trigger, then goes through the settings' bindings and fills in the
 * trigger of each accelerator that parses. Actions are matched by position, so the descriptions,
 * the action ids and the numeric values of the binding actions must keep the same order.
 */
#include "hotkeys/shortcut_requests.hpp"

#include <array>
#include <cctype>

#include "hotkeys/accelerator.hpp"
#include "hotkeys/hotkey_registry.hpp"

namespace kelpmoor_lib::hotkeys {
namespace {

// What the desktop shows for each action, in the actions' order (the tray's own words).
constexpr std::array<std::string_view, 15> kDescriptions = {
    "Vollbild aufnehmen",
    "Bereich aufnehmen",
    "Bereich in T3 Code einfügen",
    "Bereich wiederholen",
    "Fenster wählen …",
    "Aktives Fenster aufnehmen",
    "Text / QR-Code erkennen",
    "Bildschirmaufnahme (Bereich) …",
    "Bildschirmaufnahme (Vollbild)",
    "Bildschirmaufnahme abbrechen",
    "Editor zeigen",
    "Bild aus Zwischenablage",
    "Bild öffnen …",
    "Einstellungen …",
    "Nach Updates suchen …",
};

// Letters and digits come from the keysym, in lower case, and function keys are numbered from
// 0xffbe, so 0xffc2 gives "F5". Other keys use the chord's own key_name.
std::string keysym_name(const platform::KeyChord& chord) {
    const uint32_t sym = chord.keysym;
    // The range check comes first because isalnum is defined only for unsigned char values and
    // EOF, and keysyms go far beyond that.
    if (sym >= 0x21 && sym <= 0x7e && std::isalnum(static_cast<int>(sym)))
        return std::string(1, static_cast<char>(std::tolower(static_cast<int>(sym))));
    if (sym >= 0xffbe && sym <= 0xffe0) return "F" + std::to_string(sym - 0xffbe + 1);
    return chord.key_name;
}

}  // namespace

// Modifiers are added in a fixed order whatever their bits, and the key comes last: Super and Alt
// with keysym 0x41 give "ALT+LOGO+a".
std::string trigger_of(const platform::KeyChord& chord) {
    std::string trigger;
    const auto add = [&trigger](std::string_view part) {
        if (!trigger.empty()) trigger += '+';
        trigger += part;
    };
    if (chord.modifiers & platform::kModControl) add("CTRL");
    if (chord.modifiers & platform::kModAlt) add("ALT");
    if (chord.modifiers & platform::kModShift) add("SHIFT");
    if (chord.modifiers & platform::kModSuper) add("LOGO");
    add(keysym_name(chord));
    return trigger;
}

std::vector<platform::ShortcutRequest> shortcut_requests(const settings::Hotkeys& hotkeys) {
    std::vector<platform::ShortcutRequest> requests;
    for (std::size_t i = 0; i < action::kActionIds.size(); ++i)
        requests.push_back({std::string(action::kActionIds[i]), std::string(kDescriptions[i]), ""});
    for (const HotkeyBinding& binding : bindings_of(hotkeys)) {
        // An action without an accelerator keeps its request, with the trigger left empty.
        if (!binding.accelerator) continue;
        auto chord = parse_accelerator(*binding.accelerator);
        if (chord)
            requests[static_cast<std::size_t>(binding.action)].preferred_trigger =
                trigger_of(*chord);
    }
    return requests;
}

}  // namespace kelpmoor_lib::hotkeys
