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
              std::function<void(std::string_view)> on_activated) override {
        bound.push_back(std::move(shortcuts));
        press = std::move(on_activated);
    }
    std::vector<std::vector<platform::ShortcutRequest>> bound;
    std::function<void(std::string_view)> press;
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

}  // namespace
}  // namespace kelpmoor_lib::hotkeys
