#include "config/build_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/assets.hpp"

namespace {

using kelpmoor_lib::config::build_config;
using kelpmoor_lib::config::command_allowed;
using kelpmoor_lib::config::label_matches;

TEST(BuildConfig, IdentityAndPolicy) {
    const auto& c = build_config();
    EXPECT_EQ(c.product_name, "Tovrin");
    EXPECT_EQ(c.version, "0.4.0");
    EXPECT_EQ(c.identifier, "org.tovrin.kelp-moor");
    EXPECT_EQ(c.csp.size(), 119u);
    EXPECT_EQ(c.csp,
              "default-src 'self'; img-src 'self' blob: data:; style-src 'self' "
              "'unsafe-inline'; connect-src ipc: http://ipc.localhost");
    EXPECT_TRUE(c.updater.require_signed_version);
    EXPECT_EQ(c.updater.install_mode, "passive");
}

TEST(BuildConfig, CapabilityIsResolvedAndSorted) {
    const auto& cap = build_config().capability;
    EXPECT_EQ(cap.commands.size(), 97u);
    EXPECT_TRUE(std::is_sorted(cap.commands.begin(), cap.commands.end()));
    EXPECT_EQ(cap.windows.size(), 8u);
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
