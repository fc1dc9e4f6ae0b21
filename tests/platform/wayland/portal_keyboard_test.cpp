// Typing through the RemoteDesktop portal: the real xdg-desktop-portal frontend on a bus of the
// test's own, with the test backend tests/fakes/remote_desktop_portal.py. No display needed.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "fakes/bus_fake.hpp"
#include "fakes/temp_folder.hpp"
#include "fakes/wait_for.hpp"
#include "platform/wayland/portal.hpp"
#include "platform/wayland/portal_remote_desktop.hpp"
#include "t3code/paste.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using kelpmoor_test::wait_for;
using json = nlohmann::json;

pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

void end(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

bool has_name(const char* name) {
    auto bus = platform::wayland::session_bus();
    if (!bus) return false;
    glib::Variant reply(g_dbus_connection_call_sync(
        bus->get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, nullptr));
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

// A session bus that starts nothing, the portal frontend on it and our backend behind it. The
// process's bus connection is made after it, so it is this bus (one test a process).
struct PrivatePortal {
    explicit PrivatePortal(bool refuse) {
        const auto socket = folder / "bus";
        std::ofstream(folder / "bus.conf")
            << "<busconfig><type>session</type><listen>unix:path=" << socket.string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>";
        bus = spawn({"/usr/bin/dbus-daemon", "--config-file=" + (folder / "bus.conf").string(),
                     "--nofork"});
        EXPECT_TRUE(wait_for([&] { return std::filesystem::exists(socket); }));
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
        std::vector<std::string> args{KM_SOURCE_DIR "/tests/fakes/remote_desktop_portal.py",
                                      record.string()};
        if (refuse) args.push_back("--refuse");
        if (auto started = kelpmoor_test::BusFake::start("/usr/bin/python3", args, record))
            backend.emplace(std::move(*started));
        EXPECT_TRUE(backend.has_value());
        // The store behind the portal's restore tokens.
        store = spawn({"/usr/libexec/xdg-permission-store", "-r"});
        EXPECT_TRUE(
            wait_for([] { return has_name("org.freedesktop.impl.portal.PermissionStore"); }));
        std::filesystem::create_directories(folder / "portals");
        std::ofstream(folder / "portals" / "tovrintest.portal")
            << "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.tovrintest\n"
               "Interfaces=org.freedesktop.impl.portal.RemoteDesktop;\nUseIn=tovrintest\n";
        setenv("XDG_CURRENT_DESKTOP", "tovrintest", 1);
        setenv("XDG_DESKTOP_PORTAL_DIR", (folder / "portals").c_str(), 1);
        frontend = spawn({"/usr/libexec/xdg-desktop-portal", "-r"});
        EXPECT_TRUE(wait_for([] { return platform::wayland::PortalKeyboardInput::offered(); }));
    }
    ~PrivatePortal() {
        end(frontend);
        end(store);
        backend.reset();
        end(bus);
    }
    std::vector<json> calls(const char* name) const {
        std::vector<json> out;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) {
            auto call = json::parse(line);
            if (call["call"] == name) out.push_back(call);
        }
        return out;
    }

    kelpmoor_test::TempFolder folder;
    std::filesystem::path record = folder / "calls.jsonl";
    std::filesystem::path token = folder / "state" / "remote-desktop-token";
    pid_t bus = -1, store = -1, frontend = -1;
    std::optional<kelpmoor_test::BusFake> backend;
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
