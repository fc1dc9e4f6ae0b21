/*
 * Drives HotkeyRegistry against a fake key grabber, so no real key is grabbed. Bindings go into
 * register_hotkeys, which returns one text per failure and leaves the rest as grabs in the fake;
 * press() on a grabbed chord then runs the registry's callback, which notes the action's id. The
 * tests follow that path through registering, refusing, suspending and replacing, and check the
 * failure texts used when there is no grabber at all.
 */
#include "hotkeys/hotkey_registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_key_grabber.hpp"
#include "fakes/recording_sink.hpp"
#include "hotkeys/accelerator.hpp"

namespace {

using namespace kelpmoor_lib;
using hotkeys::HotkeyBinding;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The defaults of the settings, in registration order.
std::vector<HotkeyBinding> default_bindings() {
    return hotkeys::bindings_of(kelpmoor_lib::settings::default_hotkeys());
}

// Dereferences the parse result, so it may only be given texts that parse; malformed ones such as
// "Control+" go into a binding as plain text instead.
platform::KeyChord chord(std::string_view text) { return *hotkeys::parse_accelerator(text); }

class Registry : public ::testing::Test {
  protected:
    platform::FakeKeyGrabber grabber;
    std::vector<std::string> ran;
    // Declared last because it refers to grabber and its callback writes to ran: members are
    // destroyed in reverse order, so both outlive the registry.
    hotkeys::HotkeyRegistry registry{
        grabber, [this](action::Action a) { ran.emplace_back(action::action_id(a)); }};
};

TEST_F(Registry, DefaultsBindSixHotkeysToTheirActions) {
    EXPECT_THAT(registry.register_hotkeys(default_bindings()), IsEmpty());
    // The list has more entries than this (a later test uses index 9); those without an
    // accelerator grab nothing and report nothing.
    EXPECT_EQ(grabber.grab_count(), 6u);
    grabber.press(chord("Control+Shift+1"));
    grabber.press(chord("Control+Alt+T"));
    grabber.press(chord("Ctrl+Alt+F"));
    EXPECT_THAT(ran, ElementsAre("capture-fullscreen", "capture-area-t3", "record-fullscreen"));
}

TEST_F(Registry, ReportsEachFailureWithItsTextAndBindsTheRest) {
    auto bindings = default_bindings();
    bindings[1].accelerator = "CmdOrCtrl+Shift+1";  // area same as fullscreen
    bindings[3].accelerator = "Control+";           // repeatArea does not parse
    bindings[4].accelerator = "Control+Alt+P";      // anyWindow held by another program
    bindings[5].accelerator = "Super+F13";          // activeWindow: key missing
    grabber.hold_elsewhere(chord("Control+Alt+P"));
    // 0xffca is the keysym of F13, the key that bindings[5] asks for.
    grabber.remove_key(0xffca);

    EXPECT_THAT(
        registry.register_hotkeys(bindings),
        ElementsAre("CmdOrCtrl+Shift+1: Das Kürzel ist schon vergeben", "Control+: Die Taste fehlt",
                    "Control+Alt+P: Das Kürzel ist schon von einem anderen Programm belegt",
                    "Super+F13: Die Taste „F13“ gibt es auf dieser Tastatur nicht"));
    // Of the six defaults only area is lost, which leaves five; entries 3 to 5 are unset by
    // default, so their failures take nothing away.
    EXPECT_EQ(grabber.grab_count(), 5u);
    grabber.press(chord("Control+Shift+1"));
    EXPECT_THAT(ran, ElementsAre("capture-fullscreen"));  // the first binding keeps it
    using action::Action;
    // Actions are listed in binding order, like the failure texts above.
    EXPECT_THAT(registry.refused(),
                ElementsAre(Action::CaptureArea, Action::CaptureRepeatArea,
                            Action::CaptureAnyWindow, Action::CaptureActiveWindow));
    // What the program answers to: the refused ones unset, the rest as set.
    auto record = settings::default_hotkeys();
    // repeatArea is unset by default, so it needs a text here for its clearing to show. Clearing
    // goes by action and not by text: area is emptied although this record still holds its valid
    // default.
    record.repeatArea = "Control+";
    const auto working = hotkeys::without(record, registry.refused());
    EXPECT_FALSE(working.area.has_value());
    EXPECT_FALSE(working.repeatArea.has_value());
    EXPECT_EQ(working.fullscreen, record.fullscreen);
    EXPECT_EQ(working.t3Area, record.t3Area);

    // Each registration starts the refused list afresh, so a clean set empties it.
    registry.register_hotkeys(default_bindings());
    EXPECT_THAT(registry.refused(), IsEmpty());
}

TEST(NoGrabber, EachSetHotkeyFailsWithItsAcceleratorAndTheReason) {
    auto bindings = default_bindings();
    bindings[2].accelerator.reset();  // t3Area unset: nothing to report
    bindings[9].accelerator = "";     // an empty text is still a hotkey that fails
    EXPECT_THAT(
        hotkeys::failures_without_grabber(bindings, "keine Verbindung"),
        ElementsAre("CmdOrCtrl+Shift+1: keine Verbindung", "CmdOrCtrl+Shift+2: keine Verbindung",
                    "Control+Alt+CmdOrCtrl+O: keine Verbindung",
                    "Control+Alt+CmdOrCtrl+R: keine Verbindung",
                    "Control+Alt+CmdOrCtrl+F: keine Verbindung", ": keine Verbindung"));
    EXPECT_THAT(hotkeys::failures_without_grabber({}, "keine Verbindung"), IsEmpty());
}

TEST_F(Registry, AnEmptyTextIsAFailureNotAnAbsentHotkey) {
    // The accelerator holds a value, so it is parsed; the failure text is the empty accelerator, a
    // colon and the parser's reason.
    const HotkeyBinding bindings[] = {{action::Action::ShowApp, ""}};
    EXPECT_THAT(registry.register_hotkeys(bindings), ElementsAre(": Das Kürzel ist leer"));
}

TEST_F(Registry, UnregisterSilencesUntilRegisteredAgain) {
    registry.register_hotkeys(default_bindings());
    EXPECT_FALSE(registry.suspended());
    registry.unregister_hotkeys();
    EXPECT_TRUE(registry.suspended());
    // press() answers false when no grab matches the chord, so the callback cannot have run.
    EXPECT_FALSE(grabber.press(chord("Control+Shift+2")));
    EXPECT_THAT(ran, IsEmpty());

    EXPECT_THAT(registry.register_hotkeys(default_bindings()), IsEmpty());
    EXPECT_FALSE(registry.suspended());
    grabber.press(chord("Control+Shift+2"));
    EXPECT_THAT(ran, ElementsAre("capture-area"));
}

TEST_F(Registry, RegisteringReplacesTheWholeSet) {
    registry.register_hotkeys(default_bindings());
    std::vector<HotkeyBinding> only_show{{action::Action::ShowApp, "Super+KeyE"}};
    // No unregister call comes before this: registering drops the old grabs itself, otherwise the
    // count below would be seven.
    EXPECT_THAT(registry.register_hotkeys(only_show), IsEmpty());
    EXPECT_EQ(grabber.grab_count(), 1u);
    EXPECT_FALSE(grabber.press(chord("Control+Shift+1")));
    grabber.press(chord("Super+KeyE"));
    EXPECT_THAT(ran, ElementsAre("show-app"));
}

// A release that fails shows up only in the log, not among the returned failures, which stay empty
// because every new grab succeeds.
TEST_F(Registry, AFailedReleaseIsLoggedAndRegistrationGoesOn) {
    kelpmoor_test::LogCapture log;
    grabber.fail_release("X-Server nicht erreichbar");
    EXPECT_THAT(registry.register_hotkeys(default_bindings()), IsEmpty());
    registry.unregister_hotkeys();

    std::vector<std::string> warnings;
    for (const auto& r : log.records())
        if (r.level == spdlog::level::warn && r.target == "kelpmoor_lib::hotkeys")
            warnings.push_back(r.message);
    // Two warnings for two calls: register_hotkeys releases the old set first, even on the first
    // registration, and unregister_hotkeys releases again.
    EXPECT_THAT(warnings,
                ElementsAre("Kürzel konnten nicht gelöst werden: X-Server nicht erreichbar",
                            "Kürzel konnten nicht gelöst werden: X-Server nicht erreichbar"));
}

}  // namespace
