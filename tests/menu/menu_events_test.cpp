#include "menu/menu_events.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "fakes/recording_sink.hpp"

namespace {

using kelpmoor_lib::action::Action;
using kelpmoor_lib::action::kActionIds;
using kelpmoor_lib::menu::MenuTarget;
using kelpmoor_lib::menu::route_menu_event;

class FakeTarget final : public MenuTarget {
  public:
    // Windows in listing order with their focus answers.
    std::vector<std::pair<std::string, std::expected<bool, std::string>>> windows;
    std::optional<std::string> emit_error;

    std::vector<std::pair<std::string, std::string>> emitted;  // label, payload
    std::vector<Action> dispatched;
    int quits = 0;

    std::vector<std::string> window_labels() override {
        std::vector<std::string> labels;
        for (const auto& [label, focus] : windows) labels.push_back(label);
        return labels;
    }
    std::expected<bool, std::string> has_focus(const std::string& label) override {
        for (const auto& [l, focus] : windows)
            if (l == label) return focus;
        return std::unexpected("gone");
    }
    std::expected<void, std::string> emit_menu(const std::string& label,
                                               std::string payload) override {
        if (emit_error) return std::unexpected(*emit_error);
        emitted.emplace_back(label, std::move(payload));
        return {};
    }
    void dispatch(Action action) override { dispatched.push_back(action); }
    void quit() override { ++quits; }

    bool untouched() const { return emitted.empty() && dispatched.empty() && quits == 0; }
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
        FakeTarget target;
        target.windows = {{"thumbnail", false},
                          {"settings", std::unexpected(std::string("query failed"))},
                          {"editor", true},
                          {"welcome", true}};
        route_menu_event(target, c.id);
        ASSERT_EQ(target.emitted.size(), 1u) << c.id;
        EXPECT_EQ(target.emitted[0].first, "editor");
        EXPECT_EQ(target.emitted[0].second, c.payload);
        EXPECT_TRUE(target.dispatched.empty());
        EXPECT_EQ(target.quits, 0);
    }
}

TEST(MenuEvents, NoFocusedWindowMeansNothingHappens) {
    FakeTarget target;
    target.windows = {{"editor", false}, {"settings", std::unexpected(std::string("x"))}};
    kelpmoor_test::LogCapture logs;
    route_menu_event(target, "menu:copy");
    EXPECT_TRUE(target.untouched());
    EXPECT_TRUE(logs.records().empty());
}

TEST(MenuEvents, AFailedEmitIsLogged) {
    FakeTarget target;
    target.windows = {{"editor", true}};
    target.emit_error = "closed";
    kelpmoor_test::LogCapture logs;
    route_menu_event(target, "menu:undo");
    const auto records = logs.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, spdlog::level::warn);
    EXPECT_EQ(records[0].target, "kelpmoor_lib::menu");
    EXPECT_EQ(records[0].message, "Menübefehl undo nicht zugestellt: closed");
}

TEST(MenuEvents, EveryActionIdRunsItsAction) {
    for (std::size_t i = 0; i < kActionIds.size(); ++i) {
        FakeTarget target;
        target.windows = {{"editor", true}};
        route_menu_event(target, kActionIds[i]);
        ASSERT_EQ(target.dispatched.size(), 1u) << kActionIds[i];
        EXPECT_EQ(static_cast<std::size_t>(target.dispatched[0]), i);
        EXPECT_TRUE(target.emitted.empty());
    }
}

TEST(MenuEvents, TheQuitItemQuits) {
    FakeTarget target;
    route_menu_event(target, "quit");
    EXPECT_EQ(target.quits, 1);
    EXPECT_TRUE(target.dispatched.empty());
}

TEST(MenuEvents, OtherIdsDoNothing) {
    for (const char* id :
         {"Capture-Area", "capture-area ", "menu", "Menu:copy", "", "QUIT", "record"}) {
        FakeTarget target;
        target.windows = {{"editor", true}};
        route_menu_event(target, id);
        EXPECT_TRUE(target.untouched()) << id;
    }
}

}  // namespace
