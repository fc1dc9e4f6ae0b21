// The actions as shortcuts a desktop keeps: every action offered with its German description,
// the settings' accelerators as proposed triggers, a press running its action, and the same
// set not bound twice.
#include "hotkeys/shortcut_requests.hpp"

#include <gtest/gtest.h>

#include "hotkeys/accelerator.hpp"
#include "hotkeys/hotkeys.hpp"

namespace kelpmoor_lib::hotkeys {
namespace {

TEST(ShortcutRequests, TriggersInTheShortcutsNotation) {
    struct Case {
        const char* accelerator;
        const char* trigger;
    } cases[] = {
        {"CmdOrCtrl+Shift+1", "CTRL+SHIFT+1"},
        {"Control+Alt+CmdOrCtrl+T", "CTRL+ALT+t"},
        {"Super+A", "LOGO+a"},
        {"Alt+F5", "ALT+F5"},
        {"Shift+F12", "SHIFT+F12"},
    };
    for (const auto& c : cases) {
        auto chord = parse_accelerator(c.accelerator);
        ASSERT_TRUE(chord.has_value()) << c.accelerator;
        EXPECT_EQ(trigger_of(*chord), c.trigger) << c.accelerator;
    }
}

TEST(ShortcutRequests, EveryActionWithTheSettingsAccelerators) {
    settings::Hotkeys hotkeys;
    hotkeys.area = std::nullopt;
    hotkeys.showApp = "Super+E";
    hotkeys.ocr = "Nonsense+Q";  // does not parse: no trigger proposed
    const auto requests = shortcut_requests(hotkeys);
    ASSERT_EQ(requests.size(), 15u);
    const auto find = [&](std::string_view id) {
        for (const auto& r : requests)
            if (r.id == id) return r;
        ADD_FAILURE() << "no request for " << id;
        return platform::ShortcutRequest{};
    };
    EXPECT_EQ(
        find("capture-fullscreen"),
        (platform::ShortcutRequest{"capture-fullscreen", "Vollbild aufnehmen", "CTRL+SHIFT+1"}));
    EXPECT_EQ(find("capture-area").preferred_trigger, "");
    EXPECT_EQ(find("show-app").preferred_trigger, "LOGO+e");
    EXPECT_EQ(find("recognize-text").preferred_trigger, "");
    EXPECT_EQ(find("updates").description, "Nach Updates suchen …");
    for (const auto& r : requests) EXPECT_FALSE(r.description.empty()) << r.id;
}

class RecordingShortcuts : public platform::GlobalShortcuts {
  public:
    void bind(std::vector<platform::ShortcutRequest> shortcuts,
              std::function<void(std::string_view)> on_activated,
              std::function<void(bool)> on_answer) override {
        bound.push_back(std::move(shortcuts));
        press = std::move(on_activated);
        answer = std::move(on_answer);
    }
    std::vector<std::vector<platform::ShortcutRequest>> bound;
    std::function<void(std::string_view)> press;
    std::function<void(bool)> answer;
};

TEST(ShortcutRequests, HotkeysHandTheDesktopItsShortcuts) {
    RecordingShortcuts desktop;
    std::vector<action::Action> ran;
    Hotkeys hotkeys(desktop, [&ran](action::Action a) { ran.push_back(a); });
    settings::Hotkeys set;
    EXPECT_TRUE(hotkeys.register_hotkeys(set).empty());
    ASSERT_EQ(desktop.bound.size(), 1u);
    EXPECT_EQ(desktop.bound[0].size(), 15u);

    desktop.press("capture-area");
    desktop.press("no-such-action");
    EXPECT_EQ(ran, std::vector<action::Action>{action::Action::CaptureArea});

    // The same set again (a reloaded page) asks the desktop nothing; a changed one binds anew.
    hotkeys.suspend();
    hotkeys.resume_if_suspended(set);
    EXPECT_TRUE(hotkeys.register_hotkeys(set).empty());
    EXPECT_EQ(desktop.bound.size(), 1u);
    set.area = "Super+2";
    hotkeys.register_hotkeys(set);
    ASSERT_EQ(desktop.bound.size(), 2u);
    EXPECT_EQ(desktop.bound[1][1].preferred_trigger, "LOGO+2");
}

// A desktop that refuses the shortcuts (a portal without a backend for them, as on sway or
// GNOME 43) binds none: the tray shows none of their keys, the settings send the user to the
// desktop's own keyboard settings, and both follow the desktop's later answers.
TEST(ShortcutRequests, WhatTheDesktopRefusedIsOfferedNowhere) {
    RecordingShortcuts desktop;
    int changes = 0;
    Hotkeys hotkeys(
        desktop, [](action::Action) {}, [&changes] { ++changes; });
    settings::Hotkeys set;
    set.fullscreen = "Control+Shift+1";
    set.ocr = "Control+Alt+O";
    struct Step {
        const char* what;
        std::optional<bool> answer;  // none: the desktop has not answered yet
        bool keys_offered;
        bool in_desktop_settings;
        int changes;
    } steps[] = {
        {"before the answer", std::nullopt, true, false, 0},
        {"refused", false, false, true, 1},
        {"refused again after new settings", false, false, true, 1},
        {"taken after all", true, true, false, 2},
        {"taken again", true, true, false, 2},
    };
    for (const Step& step : steps) {
        hotkeys.register_hotkeys(set);
        set.area = set.area ? std::nullopt : std::optional<std::string>("Super+2");  // bind anew
        if (step.answer) desktop.answer(*step.answer);
        const auto offered = hotkeys.working(set);
        EXPECT_EQ(offered.fullscreen.has_value(), step.keys_offered) << step.what;
        EXPECT_EQ(offered.ocr.has_value(), step.keys_offered) << step.what;
        EXPECT_EQ(hotkeys.assigned_by_desktop(), step.in_desktop_settings) << step.what;
        EXPECT_EQ(changes, step.changes) << step.what;
        EXPECT_TRUE(hotkeys.refused().empty()) << step.what;
    }
}

}  // namespace
}  // namespace kelpmoor_lib::hotkeys
