#include "app/setup.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "actions/capture_actions.hpp"
#include "actions/runner.hpp"
#include "actions/tray_state.hpp"
#include "app/update_checker.hpp"
#include "files/save_folder.hpp"
#include "files/temp_files.hpp"
#include "logging/log.hpp"
#include "settings/settings_file.hpp"
#include "settings/store.hpp"
#include "shell/activation.hpp"
#include "updater/facility.hpp"
#include "updater/restart.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib {
namespace {

constexpr const char* kTarget = "kelpmoor_lib";

void carry_over_autostart(const platform::Autostart& autostart) {
    if (autostart.autostart_enabled()) return;
    if (auto on = autostart.set_autostart(true); !on)
        KM_LOG_WARN(kTarget, "Autostart nicht übernommen: {}", on.error());
}

// The last name of the path ("bilder" for "/home/a/bilder/").
std::string file_name(const std::filesystem::path& path) {
    const auto name = path.has_filename() ? path.filename() : path.parent_path().filename();
    return (name.empty() ? path : name).string();
}

// Opened from the file manager or a shell: a file that cannot be opened (a folder, a missing
// path, no image) fails like any load, told by its name; the log has the whole path.
void open_startup_file(const actions::Program& program, std::filesystem::path path) {
    // Reading, decoding and encoding the image is long work: the worker pool does it.
    program.runner.run_pooled(
        [&program, path = std::move(path)] {
            auto opened = actions::open_image_file(program, path);
            if (opened) return;
            KM_LOG_ERROR(kTarget, "{}: {}", path.string(), opened.error());
            program.notify("Aufnahme fehlgeschlagen",
                           fmt::format("{}: {}", file_name(path), opened.error()));
        },
        threads::AtQuit::Waits);
}

}  // namespace

void serve_request(const actions::Program& program, const instance::Request& request) {
    if (const auto* image = std::get_if<instance::OpenImage>(&request))
        open_startup_file(program, image->path);
    else if (const auto* run = std::get_if<instance::RunAction>(&request)) {
        shell::use_activation_token(run->activation_token);
        actions::dispatch_action(program, run->action);
    } else
        actions::dispatch_action(program, action::Action::Settings);
}

std::expected<RunningProgram*, std::string> setup_app(
    const shell::App& app, const ServiceOptions& options,
    const std::optional<std::filesystem::path>& startup_file) {
    auto paths = settings::config_paths_from_environment();
    if (!paths) return std::unexpected(paths.error());
    const bool migrated = settings::takes_over_earlier(*paths);

    // The store is registered as the shell's managed state too, for the commands' key.
    auto& store = app.manage<settings::Store>(*paths);
    auto& running = make_program(app, store, options);
    const auto& program = running.program;
    auto settings = store.get();
    if (migrated && settings.launchAtLogin) carry_over_autostart(program.autostart);
    const auto hotkeys = settings.hotkeys;

    const bool first = !settings.welcomeShown;
    if (first) {
        settings.welcomeShown = true;
        if (auto saved = store.set(settings); !saved)
            KM_LOG_WARN(kTarget, "Einstellungen nicht gespeichert: {}", saved.error());
        if (auto welcome = windows::open_welcome_window(program.host); !welcome)
            return std::unexpected(welcome.error());
    }

    if (auto icon = actions::create_tray(program, hotkeys); !icon)
        return std::unexpected(icon.error());
    if (auto spawned = spawn_update_checker(program, running.update); !spawned)
        return std::unexpected(spawned.error());

    const auto refused = program.hotkeys.register_hotkeys(hotkeys);
    for (const auto& failure : refused) KM_LOG_WARN(kTarget, "Kürzel nicht verfügbar: {}", failure);
    // The tray was built before the registration: it must not offer what was refused.
    if (!refused.empty()) {
        if (auto menu = actions::refresh_tray(program, hotkeys); !menu)
            KM_LOG_WARN("kelpmoor_lib::tray", "Menü nicht aktualisiert: {}", menu.error());
    }

    // The setup is done: an installation's restart is complete, and its leftovers go.
    updater::report_started();
    if (auto failed = updater::failed_restart_text()) {
        KM_LOG_ERROR("kelpmoor_lib::updater", "{}", *failed);
        program.notify("Update für Tovrin", std::move(*failed));
    }
    program.runner.run_pooled([executable = std::filesystem::path(app.executable()),
                               folder = files::save_folder(settings.saveFolder)] {
        updater::remove_leftovers(executable);
        // What a killed run was writing when it ended.
        if (const auto removed = files::remove_dead_temp_files(folder))
            KM_LOG_INFO(kTarget, "{} unfertige Dateien eines beendeten Laufs entfernt", removed);
    });
    running.warm_up_desktop();
    if (startup_file) open_startup_file(program, *startup_file);
    return &running;
}

}  // namespace kelpmoor_lib
