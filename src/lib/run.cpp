#include "lib/run.hpp"

#include "actions/session.hpp"
#include "lib/app_services.hpp"
#include "lib/context.hpp"
#include "lib/handlers.hpp"
#include "lib/paths.hpp"
#include "lib/quit.hpp"
#include "lib/services.hpp"
#include "lib/setup.hpp"
#include "logging/log.hpp"
#include "menu/menu_events.hpp"
#include "ocr/thread_limit.hpp"
#include "shell/builder.hpp"
#include "shots/shots.hpp"
#include "updater/http_client.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib {
namespace {

std::expected<void, std::string> init_logging(const shell::App& app) {
    logging::init(log_folder(app.config().identifier));
    return {};
}

}  // namespace

int run(int argc, char** argv, RunHooks hooks) {
    shell::hold_quit_signals();
    // Before anything else: the start may be repeated with the variable set.
    ocr::ensure_omp_thread_limit(argv);
    // libcurl's global set-up is not thread-safe: here, before any thread exists.
    updater::init_http();
    std::optional<std::filesystem::path> startup_file;
    if (argc > 1) startup_file = argv[1];

    // Made once the application exists, before its main loop runs: every handler below is
    // called only from that loop.
    ProgramServices* services = nullptr;

    shell::Builder builder;
    // Notifications, the clipboard, start at login, global shortcuts, dialogs and updates
    // need no plugin of their own: the services record makes and holds them.
    builder.plugin("log", init_logging);

    builder.manage<shots::Shots>()
        .manage<actions::Session>()
        .manage<QuitState>()
        .manage<updater::Updates>();

    builder.on_menu_event([&services](const shell::App&, std::string_view id) {
        menu::handle_menu_event(*services->program, id);
    });
    builder
        .setup([&services, startup_file, after = std::move(hooks.after_setup)](const shell::App&) {
            auto done = setup_app(*services, startup_file);
            if (done && after) after(*services);
            return done;
        })
        .on_window_event([&services](const shell::Window& window, const shell::WindowEvent& event) {
            if (services) handle_window_event(*services, window, event);
        })
        .on_command(
            [&services](const shell::App&, shell::Request request, shell::Responder responder) {
                handle_invoke(*services, std::move(request), std::move(responder));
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
    services =
        &make_program_services(*app, {.wrap_clipboard = std::move(hooks.wrap_clipboard),
                                      .update = {std::move(hooks.update_facility),
                                                 hooks.update_first_delay, hooks.update_period},
                                      .recording_sink = std::move(hooks.recording_sink)});
    // Workers may still be busy: the quit path ends the process without static destructors.
    shell::end_process(
        shell::run(*app, [&services](const shell::App&, const shell::RunEvent& event) {
            handle_run_event(*services, event);
        }));
}

}  // namespace kelpmoor_lib
