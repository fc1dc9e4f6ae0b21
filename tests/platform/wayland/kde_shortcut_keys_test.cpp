// KDE keeps a shortcut's key once given: a trigger changed in the settings is forgotten in its
// shortcut server first. The decisions alone, then the program's shortcuts through the real
// portal frontend with the test backend tests/fakes/shortcuts_portal.py and KDE's shortcut
// server as tests/fakes/kglobalaccel.py, on a bus of the test's own. No display needed.

#include "platform/wayland/kde_shortcut_keys.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "fakes/private_portal.hpp"
#include "fakes/temp_folder.hpp"
#include "platform/wayland/portal_shortcuts.hpp"
#include "threads/runner.hpp"

namespace {

using namespace kelpmoor_lib::platform;
using namespace kelpmoor_lib::platform::wayland;
using kelpmoor_test::wait_for;

std::vector<ShortcutRequest> shortcuts(
    std::initializer_list<std::pair<const char*, const char*>> triggers) {
    std::vector<ShortcutRequest> out;
    for (const auto& [id, trigger] : triggers) out.push_back({id, "Beschreibung", trigger});
    return out;
}

TEST(KdeShortcutKeys, ChangedTriggersAreThoseTheDesktopHadOtherwise) {
    const Triggers before{{"a", "CTRL+1"}, {"b", ""}, {"c", "ALT+c"}};
    struct Case {
        const char* what;
        std::vector<ShortcutRequest> now;
        std::vector<std::string> changed;
    };
    const Case cases[] = {
        {"the same", shortcuts({{"a", "CTRL+1"}, {"b", ""}, {"c", "ALT+c"}}), {}},
        {"one changed", shortcuts({{"a", "CTRL+9"}, {"b", ""}, {"c", "ALT+c"}}), {"a"}},
        {"one added, one dropped",
         shortcuts({{"a", "CTRL+1"}, {"b", "LOGO+b"}, {"c", ""}}),
         {"b", "c"}},
        {"new to the desktop", shortcuts({{"d", "CTRL+d"}}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(changed_triggers(before, c.now), c.changed) << c.what;
    EXPECT_TRUE(changed_triggers({}, shortcuts({{"a", "CTRL+1"}})).empty()) << "nothing known";
}

TEST(KdeShortcutKeys, OnlyKdeKeepsTheKeys) {
    const std::pair<const char*, bool> cases[] = {
        {"KDE", true},   {"kde", true},   {"ubuntu:KDE", true}, {"GNOME", false},
        {"sway", false}, {"KDEX", false}, {"", false},
    };
    for (const auto& [desktop, kde] : cases)
        EXPECT_EQ(kde_keeps_shortcuts(desktop), kde) << desktop;
}

TEST(KdeShortcutKeys, KeptTriggersComeBackAndABadFileKeepsNone) {
    kelpmoor_test::TempFolder folder;
    const auto file = folder / "state" / "desktop-shortcuts.json";
    EXPECT_TRUE(read_triggers(file).empty());
    const Triggers triggers{{"capture-fullscreen", "CTRL+SHIFT+1"}, {"open-file", ""}};
    ASSERT_TRUE(keep_triggers(file, triggers));
    EXPECT_EQ(read_triggers(file), triggers);
    for (const char* bad : {"not json", "[\"a\"]", "{\"a\": \"CTRL+1\", \"b\": 1}"}) {
        std::ofstream(file) << bad;
        EXPECT_TRUE(read_triggers(file).empty()) << bad;
    }
}

// Reads the record's lines "CreateSession" and "unRegister" in order, as one text each:
// "session" or the forgotten shortcut as "component/id".
std::vector<std::string> steps(const std::filesystem::path& record) {
    std::vector<std::string> out;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        const auto call = nlohmann::json::parse(line);
        if (call["call"] == "CreateSession") out.emplace_back("session");
        if (call["call"] == "unRegister")
            out.push_back(call["action"][0].get<std::string>() + "/" +
                          call["action"][1].get<std::string>());
    }
    return out;
}

// KDE's shortcut server, recording into the portal backend's record (which exists already), once
// it owns its name.
std::unique_ptr<kelpmoor_test::BusFake> start_server(const std::filesystem::path& record) {
    auto started = kelpmoor_test::BusFake::start(
        "/usr/bin/python3", {KM_SOURCE_DIR "/tests/fakes/kglobalaccel.py", record.string()},
        record);
    if (!started || !wait_for([] { return kelpmoor_test::bus_has_name("org.kde.kglobalaccel"); }))
        return nullptr;
    return std::make_unique<kelpmoor_test::BusFake>(std::move(*started));
}

// Binding again with changed triggers has the server forget exactly the changed shortcuts, of
// the components named after the session and after the app id, before the new session; what
// the desktop took outlasts the run, so a trigger changed before a later run counts too.
TEST(PortalShortcutsOnKde, ForgetsTheChangedShortcutsBeforeTheNewSession) {
    kelpmoor_test::PrivatePortal portal("shortcuts_portal.py", {},
                                        "org.freedesktop.impl.portal.GlobalShortcuts;",
                                        [] { return PortalShortcuts::offered(); });
    auto server = start_server(portal.record);
    ASSERT_TRUE(server != nullptr);
    // The frontend has picked its backend by the test's desktop; the program sees KDE.
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);

    // An earlier run left "b" on CTRL+2.
    const auto taken = portal.folder / "state" / "desktop-shortcuts.json";
    ASSERT_TRUE(keep_triggers(taken, {{"a", "CTRL+1"}, {"b", "CTRL+2"}, {"c", ""}}));
    // The shortcuts' thread runs on past the test, on the process's one bus connection: the
    // end of the test's bus is not to end the process, as the session's end ends the program.
    auto bus = session_bus();
    ASSERT_TRUE(bus);
    g_dbus_connection_set_exit_on_close(bus->get(), FALSE);
    kelpmoor_lib::threads::SystemRunner runner;
    PortalShortcuts desktop(runner, taken);
    const auto bind = [&](std::vector<ShortcutRequest> set, std::size_t sessions) {
        desktop.bind(
            std::move(set), [](std::string_view) {}, [](bool) {});
        return wait_for([&] { return portal.calls("CreateSession").size() == sessions; });
    };
    const std::string app = "org.tovrin.kelp-moor";
    ASSERT_TRUE(bind(shortcuts({{"a", "CTRL+1"}, {"b", "CTRL+3"}, {"c", ""}}), 1));
    EXPECT_EQ(steps(portal.record), (std::vector<std::string>{"tovrin/b", app + "/b", "session"}));
    // Kept once the session's answer is in, which comes after the backend's record.
    EXPECT_TRUE(wait_for([&] {
        return read_triggers(taken) == Triggers{{"a", "CTRL+1"}, {"b", "CTRL+3"}, {"c", ""}};
    }));

    ASSERT_TRUE(bind(shortcuts({{"a", ""}, {"b", "CTRL+3"}, {"c", "LOGO+c"}}), 2));
    ASSERT_TRUE(bind(shortcuts({{"a", ""}, {"b", "CTRL+3"}, {"c", "LOGO+c"}}), 3));
    EXPECT_EQ(steps(portal.record),
              (std::vector<std::string>{"tovrin/b", app + "/b", "session", "tovrin/a", "tovrin/c",
                                        app + "/a", app + "/c", "session", "session"}));

    // Without the server the desktop keeps the old key of "b": the next binding tries again.
    server.reset();
    ASSERT_TRUE(wait_for([] { return !kelpmoor_test::bus_has_name("org.kde.kglobalaccel"); }));
    ASSERT_TRUE(bind(shortcuts({{"a", ""}, {"b", "CTRL+4"}, {"c", "LOGO+c"}}), 4));
    server = start_server(portal.record);
    ASSERT_TRUE(server != nullptr);
    ASSERT_TRUE(bind(shortcuts({{"a", ""}, {"b", "CTRL+4"}, {"c", "LOGO+c"}}), 5));
    const auto last = steps(portal.record);
    EXPECT_EQ(std::vector<std::string>(last.end() - 4, last.end()),
              (std::vector<std::string>{"session", "tovrin/b", app + "/b", "session"}));
}

}  // namespace
