/*
 * Checks how a menu item's id is turned into an effect. An id starting with "menu:" becomes an
 * event whose payload is the rest of the id as JSON, an action id runs that action, "quit" ends
 * the program, and other ids are ignored. The tests look at the route alone or send the id through
 * a fake program, then read its recorded events, exits, journal and queued work.
 */
#include "menu/menu_events.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_program.hpp"
#include "fakes/recording_sink.hpp"

namespace {

using namespace kelpmoor_lib;
using action::Action;
using action::kActionIds;
using menu::route_menu_event;

// Windows in listing order: an unfocused one, one whose focus cannot be read, the focused one
// and another that says it is focused too.
struct Menu : kelpmoor_test::FakeProgram {
    Menu() {
        host.add_window("editor", true, false);
        host.add_window("overlay-1");
        host.fail_focus_query("overlay-1", "query failed");
        host.add_window("settings", true, true);
        host.add_window("welcome", true, true);
        // Drops whatever the setup recorded, so the journal checks below see only what the menu
        // event caused.
        journal.clear();
    }
};

TEST(MenuEvents, WindowIdsGoToTheFocusedWindowAsAJsonString) {
    struct Case {
        std::string id;
        std::string payload;
    };
    const Case cases[] = {
        {"menu:copy", "\"copy\""},
        {"menu:", "\"\""},
        {"menu:a\"b\\c", "\"a\\\"b\\\\c\""},
        {"menu:quit", "\"quit\""},  // a window command, not the quit item
    };
    for (const auto& c : cases) {
        Menu p;
        menu::handle_menu_event(p.program, c.id);
        const auto events = p.host.events();
        ASSERT_EQ(events.size(), 1u) << c.id;
        EXPECT_EQ(events[0].name, "menu");
        EXPECT_EQ(events[0].payload, c.payload);
        EXPECT_EQ(p.runner.queued(), 0u);
        EXPECT_TRUE(p.host.exits().empty());
    }
}

TEST(MenuEvents, NoFocusedWindowMeansNothingHappens) {
    kelpmoor_test::FakeProgram p;
    p.host.add_window("editor", true, false);
    p.host.add_window("settings");
    // A focus query that fails counts as not focused, and it is passed over without a log record.
    p.host.fail_focus_query("settings", "x");
    kelpmoor_test::LogCapture logs;
    menu::handle_menu_event(p.program, "menu:copy");
    EXPECT_TRUE(p.host.events().empty());
    EXPECT_TRUE(logs.records().empty());
}

TEST(MenuEvents, AFailedEmitIsLogged) {
    Menu p;
    // The text given here must reappear at the end of the logged message, so the cause of the
    // failure is kept.
    p.host.fail("emit", "main loop has ended");
    kelpmoor_test::LogCapture logs;
    menu::handle_menu_event(p.program, "menu:undo");
    const auto records = logs.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, spdlog::level::warn);
    EXPECT_EQ(records[0].target, "kelpmoor_lib::menu");
    EXPECT_EQ(records[0].message, "Menübefehl undo nicht zugestellt: main loop has ended");
}

TEST(MenuEvents, EveryActionIdRunsItsAction) {
    for (std::size_t i = 0; i < kActionIds.size(); ++i) {
        const auto route = route_menu_event(kActionIds[i]);
        const auto* run = std::get_if<menu::RunAction>(&route);
        ASSERT_NE(run, nullptr) << kActionIds[i];
        // An id's position in the list must equal its action's numeric value; reordering one
        // without the other breaks this.
        EXPECT_EQ(static_cast<std::size_t>(run->action), i);
    }
    // One all the way: the settings item opens the settings window.
    Menu p;
    menu::handle_menu_event(p.program, "settings");
    // The settings window already exists in this setup, so opening it means focusing it.
    EXPECT_TRUE(p.journal.has("focus settings"));
    EXPECT_TRUE(p.host.events().empty());
}

TEST(MenuEvents, TheQuitItemQuits) {
    EXPECT_TRUE(std::holds_alternative<menu::Quit>(route_menu_event("quit")));
    Menu p;
    menu::handle_menu_event(p.program, "quit");
    // Exactly one exit, with code 0, and no work queued for it.
    EXPECT_EQ(p.host.exits(), std::vector<int>{0});
    EXPECT_EQ(p.runner.queued(), 0u);
}

TEST(MenuEvents, OtherIdsDoNothing) {
    // Near misses: matching is exact in case and spacing, and "menu" without its colon is not a
    // window command.
    for (const char* id :
         {"Capture-Area", "capture-area ", "menu", "Menu:copy", "", "QUIT", "record"}) {
        EXPECT_TRUE(std::holds_alternative<menu::Ignore>(route_menu_event(id))) << id;
        Menu p;
        menu::handle_menu_event(p.program, id);
        EXPECT_TRUE(p.journal.lines().empty()) << id;
        EXPECT_EQ(p.runner.queued(), 0u) << id;
    }
}

}  // namespace
