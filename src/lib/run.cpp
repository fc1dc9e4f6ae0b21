#include "lib/run.hpp"

#include "actions/session.hpp"
#include "actions/workers.hpp"
#include "lib/command_services.hpp"
#include "lib/context.hpp"
#include "lib/handlers.hpp"
#include "lib/paths.hpp"
#include "lib/quit.hpp"
#include "lib/setup.hpp"
#include "lib/update_checker.hpp"
#include "logging/log.hpp"
#include "menu/menu_events.hpp"
#include "notify/libnotify_notifier.hpp"
#include "notify/system_notifier.hpp"
#include "ocr/thread_limit.hpp"
#include "shell/builder.hpp"
#include "shell/clipboard_gtk.hpp"
#include "shots/shots.hpp"
#include "updater/http_client.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib {
namespace {

std::expected<void, std::string> init_notifications(const shell::App&) {
    notify::install_system_notifier(std::make_shared<notify::LibnotifyNotifier>());
    return {};
}

std::expected<void, std::string> init_logging(const shell::App& app) {
    logging::init(log_folder(app.config().identifier));
    return {};
}

}  // namespace

int run(int argc, char** argv, RunHooks hooks) {
    // Before anything else: the start may be repeated with the variable set.
    ocr::ensure_omp_thread_limit(argv);
    // libcurl's global set-up is not thread-safe: here, before any thread exists.
    updater::init_http();
    set_update_overrides(
        {std::move(hooks.update_facility), hooks.update_first_delay, hooks.update_period});
    set_recording_sink_override(std::move(hooks.recording_sink));
    std::optional<std::filesystem::path> startup_file;
    if (argc > 1) startup_file = argv[1];

    shell::Builder builder;
    // Start at login, global shortcuts, dialogs and updates need no set-up of their own here:
    // their modules are used directly where they are needed.
    builder.plugin("notification", init_notifications);
    builder.plugin("log", init_logging);
    builder.plugin("clipboard", [](const shell::App&) -> std::expected<void, std::string> {
        shell::install_gtk_clipboard();
        return {};
    });

    builder.manage<shots::Shots>()
        .manage<actions::Session>()
        .manage<actions::Workers>()
        .manage<QuitState>()
        .manage<updater::Updates>();

    builder.on_menu_event(menu::handle_menu_event);
    builder
        .setup([startup_file, after = std::move(hooks.after_setup)](const shell::App& app) {
            auto done = setup_app(app, startup_file);
            if (done && after) after(app);
            return done;
        })
        .on_window_event(handle_window_event)
        .on_command([](const shell::App& app, shell::Request request, shell::Responder responder) {
            handle_invoke(app, std::move(request), std::move(responder));
        });

    auto context = create_app_context();
    auto app = builder.build(*context.config, *context.assets);
    if (!app) {
        // The build may fail before the logging plugin ran; the record must still be seen.
        logging::init(log_folder(context.config->identifier));
        KM_LOG_ERROR("kelpmoor_lib", "App konnte nicht starten: {}", app.error());
        logging::flush();
        return 1;
    }
    // Workers may still be busy: the quit path ends the process without static destructors.
    shell::end_process(shell::run(*app, handle_run_event));
}

}  // namespace kelpmoor_lib
