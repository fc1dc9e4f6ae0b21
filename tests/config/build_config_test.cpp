#include "config/build_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/assets.hpp"
#include "windows/kinds.hpp"

namespace {

using kelpmoor_lib::config::build_config;
using kelpmoor_lib::config::command_allowed;
using kelpmoor_lib::config::label_matches;

// The identifier names the settings folder, the autostart entry and the program on the session
// bus: it must be a name all three accept (dot-separated elements of letters, digits, "_" and
// "-", none starting with a digit, at least two, at most 255 characters).
bool valid_application_id(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    std::size_t elements = 0;
    for (std::size_t start = 0; start <= id.size();) {
        const std::size_t end = std::min(id.find('.', start), id.size());
        const auto element = id.substr(start, end - start);
        if (element.empty() || std::isdigit(static_cast<unsigned char>(element[0]))) return false;
        for (const char ch : element)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-')
                return false;
        ++elements;
        start = end + 1;
    }
    return elements >= 2;
}

TEST(BuildConfig, TheIdentifierIsAValidApplicationId) {
    EXPECT_TRUE(valid_application_id(build_config().identifier));
    const std::pair<const char*, bool> cases[] = {
        {"org.tovrin.kelp-moor", true}, {"tovrin", false},      {"org..tovrin", false},
        {"org.9tovrin", false},         {"org.tov rin", false}, {"org.tovrin.", false},
    };
    for (const auto& [id, valid] : cases) EXPECT_EQ(valid_application_id(id), valid) << id;
}

// The policy keeps scripts to the page's own origin and lets the page reach only its command
// channel: no directive twice (the second would be ignored), no eval, no script-src that could
// widen default-src.
TEST(BuildConfig, ThePolicyKeepsScriptsAndRequestsToThePagesOwnOrigins) {
    const std::string_view csp = build_config().csp;
    std::map<std::string, std::vector<std::string>> directives;
    for (std::size_t start = 0; start < csp.size();) {
        const std::size_t end = std::min(csp.find(';', start), csp.size());
        std::istringstream words{std::string(csp.substr(start, end - start))};
        std::string name, source;
        words >> name;
        EXPECT_FALSE(directives.contains(name)) << name;
        auto& sources = directives[name];
        while (words >> source) sources.push_back(source);
        start = end + 1;
    }
    EXPECT_EQ(directives["default-src"], std::vector<std::string>{"'self'"});
    EXPECT_FALSE(directives.contains("script-src"));
    for (const auto& [name, sources] : directives)
        EXPECT_EQ(std::count(sources.begin(), sources.end(), "'unsafe-eval'"), 0) << name;
    const auto& connect = directives["connect-src"];
    EXPECT_NE(std::find(connect.begin(), connect.end(), "ipc:"), connect.end());
    EXPECT_TRUE(build_config().updater.require_signed_version);
}

// Every window the program opens may call the shell commands its page uses, and the command
// list is ordered as the lookup needs: each of its entries is found.
TEST(BuildConfig, EveryWindowMayCallTheShellCommandsOfThePage) {
    using kelpmoor_lib::windows::WindowKind;
    const auto& cap = build_config().capability;
    for (const auto command : cap.commands)
        EXPECT_TRUE(command_allowed(cap, command, "editor")) << command;
    // What the page calls through the capability (the overlay's draw state is the shell's own).
    const char* page_uses[] = {
        "plugin:app|version",
        "plugin:dialog|save",
        "plugin:event|listen",
        "plugin:event|unlisten",
        "plugin:window|set_size",
        "plugin:window|start_dragging",
        "plugin:window|internal_toggle_maximize",
    };
    for (const auto kind : {WindowKind::Editor, WindowKind::Overlay, WindowKind::Pin,
                            WindowKind::Thumbnail, WindowKind::Settings, WindowKind::Welcome,
                            WindowKind::RecordingFrame, WindowKind::RecordingBar}) {
        const std::string label = kelpmoor_lib::windows::window_label(kind, 7);
        for (const char* command : page_uses)
            EXPECT_TRUE(command_allowed(cap, command, label)) << label << " " << command;
    }
}

TEST(BuildConfig, LabelGlobs) {
    struct Case {
        const char* glob;
        const char* label;
        bool match;
    };
    const Case cases[] = {
        {"editor", "editor", true},
        {"editor", "Editor", false},
        {"editor", "editor-1", false},
        {"overlay-*", "overlay-0", true},
        {"overlay-*", "overlay-", true},
        {"overlay-*", "overlay", false},
        {"recording-*", "recording-bar", true},
        {"pin-*", "xpin-1", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(label_matches(c.glob, c.label), c.match) << c.glob << " " << c.label;
}

TEST(BuildConfig, ShellCommandAccess) {
    const auto& cap = build_config().capability;
    EXPECT_TRUE(command_allowed(cap, "plugin:window|set_size", "pin-12"));
    EXPECT_TRUE(command_allowed(cap, "plugin:app|version", "settings"));
    EXPECT_FALSE(command_allowed(cap, "plugin:app|version", "stranger"));
    EXPECT_FALSE(command_allowed(cap, "plugin:dialog|message", "editor"));
    EXPECT_FALSE(command_allowed(cap, "plugin:window|close", "editor"));
    EXPECT_FALSE(command_allowed(cap, "plugin:notification|notify", "editor"));
}

}  // namespace
