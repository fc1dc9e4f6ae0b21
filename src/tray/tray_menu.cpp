/*
 * Builds the tray menu as plain data from the hotkey settings, the recording state and a pending
 * version, and formats the recording time. Entries are appended in display order through small
 * helpers that turn an action into its id and a hotkey text into an accelerator. Nothing is kept
 * between calls, so a changed hotkey, state or version shows only after the menu has been built
 * again.
 */
#include "tray/tray_menu.hpp"

#include <fmt/format.h>

#include "action/action.hpp"
#include "hotkeys/accelerator.hpp"

namespace kelpmoor_lib::tray {
namespace {

using action::Action;
using recording::RecordingState;

std::optional<platform::MenuAccelerator> accelerator_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto parsed = hotkeys::tray_accelerator(*text);
    if (!parsed) return std::nullopt;
    return platform::MenuAccelerator{parsed->keyval, parsed->modifiers};
}

// A null hotkey means the entry has no hotkey setting at all, while a pointer to an empty optional
// means the setting is unset; both leave the accelerator empty. The pointer is read only during
// the call, so the address of a settings field is enough.
platform::MenuItem item(std::string_view id, std::string label,
                        const std::optional<std::string>* hotkey = nullptr) {
    return {.separator = false,
            .id = std::string(id),
            .label = std::move(label),
            .enabled = true,
            .accelerator = hotkey ? accelerator_of(*hotkey) : std::nullopt};
}

// The quit entry has no action and therefore calls the string overload directly.
platform::MenuItem item(action::Action action, std::string label,
                        const std::optional<std::string>* hotkey = nullptr) {
    return item(action::action_id(action), std::move(label), hotkey);
}

platform::MenuItem separator() {
    platform::MenuItem sep;
    sep.separator = true;
    return sep;
}

std::string record_area_label(RecordingState state) {
    switch (state) {
        case RecordingState::Prepared:
            return "Bildschirmaufnahme starten";
        case RecordingState::Running:
            return "Bildschirmaufnahme beenden";
        // Idle shares the text after the switch. With no default case, compilers that check enum
        // switches can point out a state added later.
        case RecordingState::Idle:
            break;
    }
    return "Bildschirmaufnahme (Bereich) …";
}

}  // namespace

std::string update_item_label(const std::optional<std::string>& version) {
    if (version) return fmt::format("Update auf Version {} installieren …", *version);
    return "Nach Updates suchen …";
}

platform::Menu tray_menu_items(const settings::Hotkeys& h, RecordingState state,
                               const std::optional<std::string>& update_version) {
    platform::Menu menu;
    // The id stays the same in each recording state and only the label changes, so the handler has
    // to look at the state itself to tell starting from stopping.
    menu.push_back(item(Action::RecordArea, record_area_label(state), &h.record));
    // Idle gives 19 entries including four separators, the other states 18, so the positions below
    // shift and entries must be found by id.
    if (state == RecordingState::Idle)
        menu.push_back(
            item(Action::RecordFullscreen, "Bildschirmaufnahme (Vollbild)", &h.recordFullscreen));
    menu.push_back(separator());
    menu.push_back(item(Action::CaptureFullscreen, "Vollbild aufnehmen", &h.fullscreen));
    menu.push_back(item(Action::CaptureArea, "Bereich aufnehmen", &h.area));
    menu.push_back(item(Action::CaptureAreaT3, "Bereich in T3 Code einfügen", &h.t3Area));
    menu.push_back(item(Action::CaptureRepeatArea, "Bereich wiederholen", &h.repeatArea));
    menu.push_back(item(Action::CaptureActiveWindow, "Aktives Fenster aufnehmen", &h.activeWindow));
    menu.push_back(item(Action::CaptureAnyWindow, "Fenster wählen …", &h.anyWindow));
    menu.push_back(separator());
    menu.push_back(item(Action::RecognizeText, "Text / QR-Code erkennen", &h.ocr));
    menu.push_back(item(Action::LoadClipboard, "Bild aus Zwischenablage"));
    menu.push_back(item(Action::OpenFile, "Bild öffnen …"));
    menu.push_back(separator());
    menu.push_back(item(Action::ShowApp, "Editor zeigen", &h.showApp));
    menu.push_back(item(Action::Settings, "Einstellungen …"));
    menu.push_back(item(Action::Updates, update_item_label(update_version)));
    menu.push_back(separator());
    menu.push_back(item(kQuitItemId, "Tovrin beenden"));
    return menu;
}

std::optional<std::string> recording_time_title(std::optional<uint64_t> elapsed_seconds) {
    if (!elapsed_seconds) return std::nullopt;
    const uint64_t s = *elapsed_seconds;
    // Minutes run on past 59, as there is no hours field: 9 gives "● 0:09", 75 gives "● 1:15" and
    // 3600 gives "● 60:00".
    return fmt::format("● {}:{:02}", s / 60, s % 60);
}

}  // namespace kelpmoor_lib::tray
