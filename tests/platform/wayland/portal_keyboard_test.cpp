// Typing through the RemoteDesktop portal: the real xdg-desktop-portal frontend on a bus of the
// test's own, with the test backend tests/fakes/remote_desktop_portal.py. No display needed.

#include <gtest/gtest.h>

#include "fakes/private_portal.hpp"
#include "platform/wayland/portal_remote_desktop.hpp"
#include "t3code/paste.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using kelpmoor_test::wait_for;
using json = nlohmann::json;

// The frontend with the RemoteDesktop backend, granting or refusing the keyboard.
struct PrivatePortal : kelpmoor_test::PrivatePortal {
    explicit PrivatePortal(bool refuse)
        : kelpmoor_test::PrivatePortal(
              "remote_desktop_portal.py",
              refuse ? std::vector<std::string>{"--refuse"} : std::vector<std::string>{},
              "org.freedesktop.impl.portal.RemoteDesktop;",
              [] { return platform::wayland::PortalKeyboardInput::offered(); }) {}
    std::filesystem::path token = folder / "state" / "remote-desktop-token";
};

// Ctrl down, V, Ctrl up as keysyms, in order; the session stays open for the next paste, so the
// desktop asks once a run. (Debian 12's frontend keeps no RemoteDesktop consent across runs:
// it passes no persist_mode on, so no restore token comes back.)
TEST(PortalKeyboard, TypesCtrlVAsKeysymsAndKeepsItsSessionForTheNextPaste) {
    PrivatePortal portal(false);
    platform::wayland::PortalKeyboardInput input(portal.token);
    EXPECT_TRUE(input.types_into_focused_only());
    EXPECT_EQ(t3code::paste_into_focused(input), std::nullopt);
    // The frontend hands each key on to the desktop after it has answered us.
    const auto keys_seen = [&](std::size_t n) {
        return wait_for([&] { return portal.calls("NotifyKeyboardKeysym").size() >= n; });
    };
    ASSERT_TRUE(keys_seen(4));
    const auto keys = portal.calls("NotifyKeyboardKeysym");
    ASSERT_EQ(keys.size(), 4u);
    const std::pair<int, int> expected[] = {{0xffe3, 1}, {0x76, 1}, {0x76, 0}, {0xffe3, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(keys[i]["keysym"], expected[i].first) << i;
        EXPECT_EQ(keys[i]["state"], expected[i].second) << i;
    }
    EXPECT_EQ(t3code::paste_into_focused(input), std::nullopt);
    ASSERT_TRUE(keys_seen(8));
    const auto selects = portal.calls("SelectDevices");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0]["options"]["types"], 1);
}

TEST(PortalKeyboard, ARefusedKeyboardSendsNothingAndThePasteSaysSo) {
    PrivatePortal portal(true);
    platform::wayland::PortalKeyboardInput input(portal.token);
    EXPECT_EQ(t3code::paste_into_focused(input),
              std::optional<std::string>(
                  "Dieser Desktop lässt Programme nicht in andere Fenster tippen"));
    EXPECT_TRUE(portal.calls("NotifyKeyboardKeysym").empty());
}

}  // namespace
