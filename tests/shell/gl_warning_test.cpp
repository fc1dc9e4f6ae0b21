#include "shell/gl_warning.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Only WebKit's line about the GL we turned off goes; other warnings, with or without a
// domain, still reach the terminal.
TEST(GlWarning, OnlyTheDisabledGlWarningIsDropped) {
    kelpmoor_lib::shell::detail::drop_gl_disabled_warning();
    testing::internal::CaptureStderr();
    g_log(nullptr, G_LOG_LEVEL_WARNING, "%s",
          "Disabled hardware acceleration because GTK failed to initialize GL: GL support "
          "disabled via GDK_DEBUG.");
    g_log(nullptr, G_LOG_LEVEL_WARNING, "%s", "a warning of another kind");
    g_log("Gtk", G_LOG_LEVEL_WARNING, "%s",
          "Disabled hardware acceleration because GTK failed to initialize GL: elsewhere");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("GDK_DEBUG"), std::string::npos) << printed;
    EXPECT_NE(printed.find("a warning of another kind"), std::string::npos) << printed;
    EXPECT_NE(printed.find("elsewhere"), std::string::npos) << printed;
}

}  // namespace
