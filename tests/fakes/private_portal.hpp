#pragma once
// The real xdg-desktop-portal frontend on a session bus of the test's own that starts nothing,
// with a test backend of ours (a python3-dbus script owning
// org.freedesktop.impl.portal.desktop.tovrintest) and the permission store behind it. The
// process's bus connection is made after it, so it is this bus (one portal a process).

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fakes/bus_fake.hpp"
#include "fakes/temp_folder.hpp"
#include "fakes/wait_for.hpp"
#include "glib_handles/handles.hpp"
#include "platform/wayland/portal.hpp"

namespace kelpmoor_test {

inline pid_t spawn_program(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

inline void end_program(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

inline bool bus_has_name(const char* name) {
    auto bus = kelpmoor_lib::platform::wayland::session_bus();
    if (!bus) return false;
    kelpmoor_lib::glib::Variant reply(g_dbus_connection_call_sync(
        bus->get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, nullptr));
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

struct PrivatePortal {
    // backend: the script (under tests/fakes) and its arguments after the record file;
    // interfaces: the impl interfaces it serves; offered: true once the frontend offers them.
    PrivatePortal(const std::string& backend_script, std::vector<std::string> backend_args,
                  const std::string& interfaces, const std::function<bool()>& offered) {
        const auto socket = folder / "bus";
        std::ofstream(folder / "bus.conf")
            << "<busconfig><type>session</type><listen>unix:path=" << socket.string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>";
        bus = spawn_program({"/usr/bin/dbus-daemon",
                             "--config-file=" + (folder / "bus.conf").string(), "--nofork"});
        EXPECT_TRUE(wait_for([&] { return std::filesystem::exists(socket); }));
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
        std::vector<std::string> args{KM_SOURCE_DIR "/tests/fakes/" + backend_script,
                                      record.string()};
        args.insert(args.end(), backend_args.begin(), backend_args.end());
        if (auto started = BusFake::start("/usr/bin/python3", args, record))
            backend.emplace(std::move(*started));
        EXPECT_TRUE(backend.has_value());
        // The store behind the portal's restore tokens and permissions, keeping them in the
        // test's folder (it writes under $XDG_DATA_HOME).
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        store = spawn_program({"/usr/libexec/xdg-permission-store", "-r"});
        EXPECT_TRUE(
            wait_for([] { return bus_has_name("org.freedesktop.impl.portal.PermissionStore"); }));
        std::filesystem::create_directories(folder / "portals");
        std::ofstream(folder / "portals" / "tovrintest.portal")
            << "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.tovrintest\nInterfaces="
            << interfaces << "\nUseIn=tovrintest\n";
        setenv("XDG_CURRENT_DESKTOP", "tovrintest", 1);
        setenv("XDG_DESKTOP_PORTAL_DIR", (folder / "portals").c_str(), 1);
        frontend = spawn_program({"/usr/libexec/xdg-desktop-portal", "-r"});
        EXPECT_TRUE(wait_for(offered));
    }
    ~PrivatePortal() {
        end_program(frontend);
        end_program(store);
        backend.reset();
        end_program(bus);
    }
    PrivatePortal(const PrivatePortal&) = delete;
    PrivatePortal& operator=(const PrivatePortal&) = delete;

    // The backend's record lines whose "call" is name.
    std::vector<nlohmann::json> calls(const char* name) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) {
            auto call = nlohmann::json::parse(line);
            if (call["call"] == name) out.push_back(call);
        }
        return out;
    }

    TempFolder folder;
    std::filesystem::path record = folder / "calls.jsonl";
    pid_t bus = -1, store = -1, frontend = -1;
    std::optional<BusFake> backend;
};

}  // namespace kelpmoor_test
