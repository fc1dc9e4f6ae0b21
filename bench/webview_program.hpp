#pragma once
// The program record the web-view benchmark needs: real shot and settings stores, the real GTK
// clipboard, the shell's window host and worker pool; fakes for the desktop and the text
// engine, since only shot_png, export_image and set_settings are called. The settings
// benchmark binds the hotkeys with the real grabber.

#include <filesystem>

#include "fakes/fake_program.hpp"
#include "shell/app_host.hpp"
#include "shell/clipboard_gtk.hpp"

namespace kelpmoor_bench {

namespace km = kelpmoor_lib;

struct WebviewProgram {
    WebviewProgram(const km::shell::App& app, km::hotkeys::Hotkeys::Grabber grabber)
        : host(app), hotkeys(std::move(grabber), [](km::action::Action) {}) {}

    kelpmoor_test::FakeProgram fakes;
    km::shell::AppHost host;
    km::shell::SystemClipboard clipboard;
    km::threads::SystemRunner runner;
    km::hotkeys::Hotkeys hotkeys;
    km::actions::Program program =
        fakes.record(fakes.desktop(), fakes.input, clipboard, host, runner, hotkeys);
};

}  // namespace kelpmoor_bench
