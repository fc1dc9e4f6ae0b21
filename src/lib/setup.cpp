/*
 * Brings the built application into service and decides which failures end the start. Missing
 * settings paths, the welcome window, the tray and the update thread return their error at once,
 * so the later steps do not run. Autostart, saving the settings, single hotkeys and the start-up
 * image only leave a log record. The settings store is registered early because later steps and
 * their threads look it up.
 */
#include "lib/setup.hpp"

#include <system_error>

#include "actions/capture_actions.hpp"
#include "lib/hotkey_service.hpp"
#include "lib/services.hpp"
#include "lib/update_checker.hpp"
#include "logging/log.hpp"
#include "settings/settings_file.hpp"
#include "settings/store.hpp"
#include "shell/worker_pool.hpp"
#include "tray/tray.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib {
namespace {

constexpr const char* kTarget = "kelpmoor_lib";

// Leaves an entry that is already enabled untouched.
void carry_over_autostart(const platform::Autostart& autostart) {
    if (autostart.autostart_enabled()) return;
    if (auto on = autostart.set_autostart(true); !on)
        KM_LOG_WARN(kTarget, "Autostart nicht übernommen: {}", on.error());
}

// A regular file, or a link to one.
bool names_existing_file(const std::filesystem::path& path) {
    // With an error code the check does not throw: a missing or unreachable path simply counts as
    // no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void open_startup_file(const actions::Program& program, const std::filesystem::path& path) {
    if (auto opened = actions::open_image_file(program, path); !opened)
        KM_LOG_ERROR(kTarget, "{}", opened.error());
}

std::expected<void, std::string> setup_app(
    const ProgramServices& services, const std::optional<std::filesystem::path>& startup_file) {
    const auto& app = services.app;
    auto paths = settings::config_paths_from_environment();
    if (!paths) return std::unexpected(paths.error());
    const bool migrated = settings::takes_over_earlier(*paths);

    // Nothing else runs before setup ends, so registering the store at once is the same as
    // registering it after the first-start save.
    auto& store = app.manage<settings::Store>(*paths);
    // A working copy: changes to it reach the store only through set().
    auto settings = store.get();
    // Applies only to settings taken over from an earlier place that ask for start at login; in
    // other cases the autostart entry is left as it is.
    if (migrated && settings.launchAtLogin) carry_over_autostart(services.autostart);
    const auto hotkeys = settings.hotkeys;

    const bool first = !settings.welcomeShown;
    if (first) {
        settings.welcomeShown = true;
        // A failed save does not stop the welcome window. The flag may then be missing at the next
        // start, which would show the window again.
        if (auto saved = store.set(settings); !saved)
            KM_LOG_WARN(kTarget, "Einstellungen nicht gespeichert: {}", saved.error());
        if (auto welcome = windows::open_welcome_window(app); !welcome)
            return std::unexpected(welcome.error());
    }

    if (auto icon = tray::create_tray(app, hotkeys, services.find_tray_hosts); !icon)
        return std::unexpected(icon.error());
    if (auto spawned = spawn_update_checker(services); !spawned) return spawned;

    // Yields one entry for each hotkey that could not be registered; the program runs on without
    // those.
    for (const auto& failure : services.hotkeys->register_hotkeys(hotkeys))
        KM_LOG_WARN(kTarget, "Kürzel nicht verfügbar: {}", failure);

    services.warm_up_desktop();
    // Reading, decoding and encoding the image is long work: the worker pool does it.
    if (startup_file && names_existing_file(*startup_file))
        shell::spawn([&program = *services.program, path = *startup_file] {
            // Runs on a pool thread, possibly after setup has returned: the path is therefore a
            // copy, while the program lives as long as the process.
            open_startup_file(program, path);
        });
    return {};
}

}  // namespace kelpmoor_lib
