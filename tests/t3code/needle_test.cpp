// The needle and the choice of the "T3 Code" window among the listed ones.

#include "t3code/needle.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelpmoor_lib;

TEST(T3Needle, TrimmedLowerCasedDefaulted) {
    const std::pair<std::string, std::string> cases[] = {
        {"T3 Code", "t3 code"},   {"   ", "t3 code"},      {"", "t3 code"},
        {"\u00a0Code\t", "code"}, {"ÄRGER", "ärger"},      {"İstanbul", "i\u0307stanbul"},
        {"ΣΟΦΊΑ", "σοφία"},       {"T3 CODE ", "t3 code"},
    };
    for (const auto& [setting, want] : cases)
        EXPECT_EQ(t3code::t3_needle(setting), want) << setting;
}

capture::WindowInfo window(uint32_t id, std::string app, std::string title) {
    return {std::move(app), std::move(title), {0, 0, 100, 100}, 0, id};
}

TEST(T3Target, TopmostWinsAppBeforeTitle) {
    const std::vector<capture::WindowInfo> list = {
        window(1, "firefox", "Mozilla"),
        window(2, "VSCode", "main.cpp"),
        window(3, "t3", "T3 Code – projekt"),
    };
    struct Case {
        std::string setting;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {"Code", 1},     // the application name of a higher window beats a lower title
        {"T3 Code", 2},  // found by the title
        {"  ", 2},       // blank: the default
        {"mozilla", 0},  // title of the topmost
        {"projekt", 2}, {"Notepad", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t3code::find_target(list, t3code::t3_needle(c.setting)), c.want) << c.setting;
}

}  // namespace
