/*
 * Pins the tray menu as plain data, with no tray involved. tray_menu_items turns the hotkeys, the
 * recording state and a pending version into a list of items; the tests flatten that list to text,
 * search it by id or index into it. Each test varies one of the three inputs and leaves the others
 * at their defaults. The update label and the recording time title are also checked through
 * functions of their own.
 */
#include "tray/tray_menu.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using kelpmoor_lib::platform::Menu;
using kelpmoor_lib::platform::MenuAccelerator;
using kelpmoor_lib::recording::RecordingState;
using kelpmoor_lib::settings::Hotkeys;
using namespace kelpmoor_lib::tray;

// A combination is the bitwise or of these: Control with Shift is 4 | 1 = 5, Control with Alt is 4
// | 8 = 12.
constexpr uint32_t kShift = 1u << 0, kControl = 1u << 2, kAlt = 1u << 3;

// "id|label|accelerator?" per item, "-" per separator.
std::vector<std::string> outline(const Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu) {
        if (item.separator) {
            out.push_back("-");
            continue;
        }
        // The text has no place for the enabled flag, so it is checked here, for items but not for
        // separators.
        EXPECT_TRUE(item.enabled) << item.id;
        out.push_back(item.id + "|" + item.label + (item.accelerator ? "|A" : "|"));
    }
    return out;
}

// The pointer leads into the menu, so the menu must outlive it. Null means an item without
// accelerator; an unknown id gives null too but also fails the test, so a misspelt id cannot pass
// a check for null.
const MenuAccelerator* accelerator_of(const Menu& menu, std::string_view id) {
    for (const auto& item : menu)
        if (item.id == id) return item.accelerator ? &*item.accelerator : nullptr;
    ADD_FAILURE() << "no item " << id;
    return nullptr;
}

TEST(TrayMenu, DefaultsWhileIdleShowEveryItemAndTheDefaultAccelerators) {
    const std::vector<std::string> expected = {
        "record-area|Bildschirmaufnahme (Bereich) \u2026|A",
        "record-fullscreen|Bildschirmaufnahme (Vollbild)|A",
        "-",
        "capture-fullscreen|Vollbild aufnehmen|A",
        "capture-area|Bereich aufnehmen|A",
        "capture-area-t3|Bereich in T3 Code einfügen|A",
        "capture-repeat-area|Bereich wiederholen|",
        "capture-active-window|Aktives Fenster aufnehmen|",
        "capture-any-window|Fenster wählen \u2026|",
        "-",
        "recognize-text|Text / QR-Code erkennen|A",
        "load-clipboard|Bild aus Zwischenablage|",
        "open-file|Bild öffnen \u2026|",
        "-",
        "show-app|Editor zeigen|",
        "settings|Einstellungen \u2026|",
        "updates|Nach Updates suchen \u2026|",
        "-",
        "quit|Tovrin beenden|",
    };
    const auto menu = tray_menu_items(Hotkeys{}, RecordingState::Idle, std::nullopt);
    EXPECT_EQ(outline(menu), expected);

    // "CmdOrCtrl" is Control; the key is the keyval of the unshifted character.
    ASSERT_NE(accelerator_of(menu, "capture-fullscreen"), nullptr);
    // The pointer is dereferenced here, hence the ASSERT before it: an item without accelerator
    // ends the test instead of crashing it.
    EXPECT_EQ(*accelerator_of(menu, "capture-fullscreen"),
              (MenuAccelerator{'1', kControl | kShift}));
    ASSERT_NE(accelerator_of(menu, "capture-area-t3"), nullptr);
    EXPECT_EQ(accelerator_of(menu, "capture-area-t3")->modifiers, kControl | kAlt);
}

TEST(TrayMenu, EllipsisIsOneCharacterAfterASpace) {
    const auto menu = tray_menu_items(Hotkeys{}, RecordingState::Idle, std::nullopt);
    int with_ellipsis = 0;
    for (const auto& item : menu) {
        // The three UTF-8 bytes of U+2026. Three full stops would not be found and would show up
        // as a count below five.
        const auto at = item.label.find("\xE2\x80\xA6");
        if (at == std::string::npos) continue;
        ++with_ellipsis;
        // The character is three bytes long, so at + 3 equals the size only when nothing follows
        // it.
        EXPECT_EQ(at + 3, item.label.size()) << item.label;
        EXPECT_EQ(item.label[at - 1], ' ') << item.label;
    }
    EXPECT_EQ(with_ellipsis, 5);  // the sixth, the update label with a version, has its own test
}

TEST(TrayMenu, RecordItemsFollowTheRecordingState) {
    struct Case {
        RecordingState state;
        std::string first_label;
        bool has_fullscreen_item;
    };
    const Case cases[] = {
        {RecordingState::Idle, "Bildschirmaufnahme (Bereich) \u2026", true},
        {RecordingState::Prepared, "Bildschirmaufnahme starten", false},
        {RecordingState::Running, "Bildschirmaufnahme beenden", false},
    };
    // Prepared and Running turn the first item into start or stop and drop the full-screen one, so
    // the menu shrinks from 19 entries to 18.
    for (const auto& c : cases) {
        const auto menu = tray_menu_items(Hotkeys{}, c.state, std::nullopt);
        EXPECT_EQ(menu[0].id, "record-area");
        EXPECT_EQ(menu[0].label, c.first_label);
        EXPECT_TRUE(menu[0].accelerator.has_value());
        EXPECT_EQ(menu[1].id == "record-fullscreen", c.has_fullscreen_item) << c.first_label;
        EXPECT_EQ(menu.size(), c.has_fullscreen_item ? 19u : 18u);
    }
}

TEST(TrayMenu, UpdateItemNamesThePendingVersion) {
    EXPECT_EQ(update_item_label("1.2.3"), "Update auf Version 1.2.3 installieren \u2026");
    EXPECT_EQ(update_item_label(std::nullopt), "Nach Updates suchen \u2026");
    const auto menu = tray_menu_items(Hotkeys{}, RecordingState::Idle, "1.2.3");
    // The menu ends with the update item, a separator and quit, so the update item is third from
    // the end: index 16 of 19.
    EXPECT_EQ(menu[menu.size() - 3].label, "Update auf Version 1.2.3 installieren \u2026");
}

TEST(TrayMenu, AcceleratorsFollowTheHotkeys) {
    Hotkeys hotkeys;
    hotkeys.area = "Ctrl+";                 // does not parse: no accelerator, no error
    hotkeys.fullscreen = std::nullopt;      // unset
    hotkeys.showApp = "CmdOrCtrl+Shift+E";  // set
    const auto menu = tray_menu_items(hotkeys, RecordingState::Idle, std::nullopt);
    EXPECT_EQ(accelerator_of(menu, "capture-area"), nullptr);
    EXPECT_EQ(accelerator_of(menu, "capture-fullscreen"), nullptr);
    ASSERT_NE(accelerator_of(menu, "show-app"), nullptr);
    EXPECT_EQ(accelerator_of(menu, "show-app")->modifiers, kControl | kShift);
}

TEST(TrayMenu, RecordingTimeTitle) {
    struct Case {
        std::optional<uint64_t> seconds;
        std::optional<std::string> title;
    };
    // Minutes are not carried into hours: 3725 s is 62 * 60 + 5, shown as 62:05. The largest value
    // shows that the division does not overflow, and no seconds give no title at all, unlike 0.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0, "\u25CF 0:00"},
        {59, "\u25CF 0:59"},
        {65, "\u25CF 1:05"},
        {600, "\u25CF 10:00"},
        {3725, "\u25CF 62:05"},
        {UINT64_MAX, "\u25CF 307445734561825860:15"},
    };
    for (const auto& c : cases) EXPECT_EQ(recording_time_title(c.seconds), c.title);
}

}  // namespace
