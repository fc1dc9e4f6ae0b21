/*
 * Checks how hotkey texts become key chords and how malformed ones are refused. Tables of texts
 * run through parse_accelerator: good rows compare the chord's modifiers, keysym, scancode and
 * layout flag, bad rows the exact German message. The last test sends texts through
 * tray_accelerator, which gives the key with GDK modifier masks instead. The tests share no state,
 * so their order does not matter.
 */
#include "hotkeys/accelerator.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelpmoor_lib;
using platform::kModAlt;
using platform::kModControl;
using platform::kModShift;
using platform::kModSuper;

struct Valid {
    std::string_view text;
    uint8_t modifiers;
    uint32_t keysym;
    // Empty where the text names a key by its character, such as R or ä, and for Plus. A code name
    // brings a number: ArrowUp and its alias Up both give 103.
    std::optional<uint16_t> scancode;
    // True in the rows whose code name stands for a letter, digit or minus key. Space, Numpad1,
    // the arrows and the function keys have a scancode too but leave it false.
    bool layout_key;
};

// Function keys have consecutive keysyms but not consecutive scancodes: F1 is 0xffbe and F24 is
// 0xffbe + 23 = 0xffd5, while F12 has scancode 88 and F13 has 183. Letters end up lowercase, so Ä
// and ä both give 0xe4.
TEST(Accelerator, ParsesDefaultsPageTextsAndHandWrittenForms) {
    const Valid cases[] = {
        // The defaults: CmdOrCtrl is Control, a repeated modifier counts once.
        {"CmdOrCtrl+Shift+1", kModControl | kModShift, '1', std::nullopt, false},
        {"CmdOrCtrl+Shift+2", kModControl | kModShift, '2', std::nullopt, false},
        {"Control+Alt+CmdOrCtrl+T", kModControl | kModAlt, 't', std::nullopt, false},
        {"CommandOrControl+R", kModControl, 'r', std::nullopt, false},
        // What the settings page writes: physical codes in its fixed modifier order.
        {"Control+Shift+KeyA", kModControl | kModShift, 'a', 30, true},
        {"Alt+Super+Digit1", kModAlt | kModSuper, '1', 2, true},
        {"Control+Digit0", kModControl, '0', 11, true},
        {"Shift+Space", kModShift, 0x20, 57, false},
        {"Control+Numpad1", kModControl, 0xffb1, 79, false},
        {"Control+Minus", kModControl, '-', 12, true},
        {"Alt+ArrowUp", kModAlt, 0xff52, 103, false},
        {"F1", 0, 0xffbe, 59, false},
        {"F12", 0, 0xffc9, 88, false},
        {"F13", 0, 0xffca, 183, false},
        {"F24", 0, 0xffd5, 194, false},
        {"Control+PrintScreen", kModControl, 0xff61, 99, false},
        // Any order, any case, aliases.
        {"shift+control+keya", kModControl | kModShift, 'a', 30, true},
        {"SHIFT+CTRL+A", kModControl | kModShift, 'a', std::nullopt, false},
        {"Cmd+Option+Up", kModSuper | kModAlt, 0xff52, 103, false},
        {"Meta+Esc", kModSuper, 0xff1b, 1, false},
        {"Ctrl+Plus", kModControl, '+', std::nullopt, false},
        {"Ctrl+f5", kModControl, 0xffc2, 63, false},
        {"Control+ä", kModControl, 0xe4, std::nullopt, false},
        {"Control+Ä", kModControl, 0xe4, std::nullopt, false},
    };
    for (const Valid& c : cases) {
        SCOPED_TRACE(c.text);
        auto chord = hotkeys::parse_accelerator(c.text);
        ASSERT_TRUE(chord) << chord.error();
        EXPECT_EQ(chord->modifiers, c.modifiers);
        EXPECT_EQ(chord->keysym, c.keysym);
        EXPECT_EQ(chord->scancode, c.scancode);
        EXPECT_EQ(chord->layout_key, c.layout_key);
    }
}

// Matching ignores case, yet key_name keeps the spelling of the text, so keya does not become
// KeyA.
TEST(Accelerator, KeepsTheKeyAsWrittenForFailureTexts) {
    EXPECT_EQ(hotkeys::parse_accelerator("Control+keya")->key_name, "keya");
}

// A text that ends in an empty part, even a lone "+", lacks its key, while an empty part before a
// key, as in "+A", is an error of its own. Blanks are not trimmed, so " A" is unknown although "A"
// is a key.
TEST(Accelerator, RefusesMalformedTextsWithAReason) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "Das Kürzel ist leer"},
        {"Control+", "Die Taste fehlt"},
        {"+", "Die Taste fehlt"},
        {"Control+Shift", "Die Taste fehlt"},
        {"Control++A", "Das Kürzel hat einen leeren Teil"},
        {"+A", "Das Kürzel hat einen leeren Teil"},
        {"Control+A+B", "Das Kürzel hat mehr als eine Taste"},
        {"Hyper+A", "Unbekannte Zusatztaste „Hyper“"},
        {"Control+Foo", "Unbekannte Taste „Foo“"},
        {"Control+F0", "Unbekannte Taste „F0“"},
        {"Control+F25", "Unbekannte Taste „F25“"},
        {"Control+F01", "Unbekannte Taste „F01“"},
        {"Control+KeyAB", "Unbekannte Taste „KeyAB“"},
        {"Control+ A", "Unbekannte Taste „ A“"},
        // Modifier keys and lock keys are no key of their own.
        {"Control+ShiftLeft", "Unbekannte Taste „ShiftLeft“"},
        {"Control+CapsLock", "Unbekannte Taste „CapsLock“"},
        {"Control+\t", "Unbekannte Taste „\t“"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        auto chord = hotkeys::parse_accelerator(text);
        ASSERT_FALSE(chord);
        EXPECT_EQ(chord.error(), reason);
    }
}

TEST(Accelerator, GivesTheTrayAKeyvalAndGdkMask) {
    using hotkeys::TrayAccelerator;
    EXPECT_EQ(hotkeys::tray_accelerator("CmdOrCtrl+Shift+1"),
              (TrayAccelerator{'1', hotkeys::kGdkControlMask | hotkeys::kGdkShiftMask}));
    EXPECT_EQ(hotkeys::tray_accelerator("Control+Alt+CmdOrCtrl+T"),
              (TrayAccelerator{'t', hotkeys::kGdkControlMask | hotkeys::kGdkMod1Mask}));
    EXPECT_EQ(hotkeys::tray_accelerator("Super+F13"),
              (TrayAccelerator{0xffca, hotkeys::kGdkSuperMask}));
    // A text that does not parse gives the tray no accelerator, and no reason either.
    EXPECT_EQ(hotkeys::tray_accelerator("Control+"), std::nullopt);
}

}  // namespace
