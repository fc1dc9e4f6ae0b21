// The command line: what each form asks of the program, and what it prints instead.

#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace instance = kelpmoor_lib::instance;
using kelpmoor_lib::read_command_line;
using kelpmoor_lib::action::Action;
using kelpmoor_lib::action::kActionIds;

std::expected<instance::Request, kelpmoor_lib::Usage> read(std::vector<const char*> args) {
    return read_command_line(args, "/home/nutzer/bilder");
}

TEST(CommandLine, EachFormAsksItsRequest) {
    struct Case {
        std::vector<const char*> args;
        instance::Request request;
    };
    const Case cases[] = {
        {{}, instance::NoArguments{}},
        {{""}, instance::NoArguments{}},
        {{"--"}, instance::NoArguments{}},
        {{"bild.png"}, instance::OpenImage{"/home/nutzer/bilder/bild.png"}},
        {{"../a b.png"}, instance::OpenImage{"/home/nutzer/bilder/../a b.png"}},
        {{"/tmp/x.png", "zweite.png"}, instance::OpenImage{"/tmp/x.png"}},  // only the first
        {{"/tmp/x.png", "--bogus"}, instance::OpenImage{"/tmp/x.png"}},
        {{"--", "-bild.png"}, instance::OpenImage{"/home/nutzer/bilder/-bild.png"}},
        {{"-"}, instance::OpenImage{"/home/nutzer/bilder/-"}},
        {{"--action", "capture-area"}, instance::RunAction{Action::CaptureArea}},
        {{"--action=updates"}, instance::RunAction{Action::Updates}},
        {{"--action", "capture-fullscreen"}, instance::RunAction{Action::CaptureFullscreen}},
    };
    for (const auto& c : cases) {
        const auto got = read(c.args);
        ASSERT_TRUE(got) << (c.args.empty() ? "(none)" : c.args[0]) << ": " << got.error().text;
        EXPECT_EQ(*got, c.request) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

// The launcher's token goes with an action only, and only when it is plain.
TEST(CommandLine, AnActionCarriesThePlainLaunchToken) {
    struct Case {
        std::vector<const char*> args;
        const char* token;
        instance::Request request;
    };
    const Case cases[] = {
        {{"--action", "capture-area"}, "tok_1", instance::RunAction{Action::CaptureArea, "tok_1"}},
        {{"--action=settings"}, "x-1_TIME42", instance::RunAction{Action::Settings, "x-1_TIME42"}},
        {{"--action", "capture-area"}, "a b", instance::RunAction{Action::CaptureArea}},
        {{"--action", "capture-area"}, "", instance::RunAction{Action::CaptureArea}},
        {{"bild.png"}, "tok_1", instance::OpenImage{"/home/nutzer/bilder/bild.png"}},
        {{}, "tok_1", instance::NoArguments{}},
    };
    for (const auto& c : cases) {
        const auto got = read_command_line(c.args, "/home/nutzer/bilder", c.token);
        ASSERT_TRUE(got) << c.token;
        EXPECT_EQ(*got, c.request) << (c.args.empty() ? "(none)" : c.args[0]) << " " << c.token;
    }
}

TEST(CommandLine, HelpAndMistakesPrintTheUsageWithEveryAction) {
    struct Case {
        std::vector<const char*> args;
        int status;
        const char* says;  // the first line, after "tovrin: "
    };
    const Case cases[] = {
        {{"--help"}, 0, nullptr},
        {{"-h", "bild.png"}, 0, nullptr},
        {{"--action"}, 2, "--action ohne Aktion"},
        {{"--action="}, 2, "Unbekannte Aktion: "},
        {{"--action", "capture"}, 2, "Unbekannte Aktion: capture"},
        {{"--action", "Capture-Area"}, 2, "Unbekannte Aktion: Capture-Area"},
        {{"--action", "capture-area", "bild.png"},
         2,
         "nach der Aktion ist nichts erlaubt: bild.png"},
        {{"--actions", "settings"}, 2, "unbekannte Option: --actions"},
        {{"--bogus"}, 2, "unbekannte Option: --bogus"},
        {{"-x", "bild.png"}, 2, "unbekannte Option: -x"},
    };
    for (const auto& c : cases) {
        const auto got = read(c.args);
        ASSERT_FALSE(got) << c.args[0];
        EXPECT_EQ(got.error().status, c.status) << c.args[0];
        const auto& text = got.error().text;
        if (c.says)
            EXPECT_TRUE(text.starts_with("tovrin: " + std::string(c.says) + "\n")) << text;
        else
            EXPECT_TRUE(text.starts_with("Aufruf: tovrin")) << text;
        for (const auto id : kActionIds)
            EXPECT_NE(text.find("\n  " + std::string(id) + "\n"), std::string::npos) << id;
    }
}

TEST(CommandLine, ARestartDoesNotRepeatAnAction) {
    using Args = std::vector<std::string>;
    const std::pair<Args, Args> cases[] = {
        {{"/opt/tovrin"}, {"/opt/tovrin"}},
        {{"/opt/tovrin", "/tmp/a.png"}, {"/opt/tovrin", "/tmp/a.png"}},
        {{"tovrin", "--action", "capture-area"}, {"tovrin"}},
        {{"tovrin", "--action=record-fullscreen"}, {"tovrin"}},
        {{"tovrin", "--", "--action"}, {"tovrin", "--", "--action"}},
    };
    for (const auto& [given, restarted] : cases)
        EXPECT_EQ(kelpmoor_lib::restart_arguments(given), restarted) << given.back();
}

}  // namespace
