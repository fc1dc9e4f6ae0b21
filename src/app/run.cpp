#include "app/run.hpp"

#include "actions/session.hpp"
#include "app/context.hpp"
#include "app/handlers.hpp"
#include "app/paths.hpp"
#include "app/quit.hpp"
#include "app/services.hpp"
#include "app/setup.hpp"
#include "commands/dispatch.hpp"
#include "logging/log.hpp"
#include "menu/menu_events.hpp"
#include "ocr/thread_limit.hpp"
#include "shell/builder.hpp"
#include "shots/shots.hpp"
#include "updater/restart.hpp"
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
    // glibc's own number of malloc arenas stays: capped at two, or at one per core, a 4K
    // shot's PNG reached the pasting program ~5 ms later, while a burst left no less behind.
    // While this is the only thread (setenv races with any other thread's getenv).
    ocr::set_omp_thread_limit();
    updater::take_start_report();
    std::optional<std::filesystem::path> startup_file;
    if (argc > 1) startup_file = argv[1];

    // Made by the setup step, which runs first in the main loop: every handler below is called
    // only from that loop, and the pages, the tray and the windows exist only after it.
    RunningProgram* running = nullptr;
    const ServiceOptions options{
        .wrap_clipboard = std::move(hooks.wrap_clipboard),
        .update = {std::move(hooks.update_facility), hooks.update_first_delay, hooks.update_period},
        .recording_sink = std::move(hooks.recording_sink)};

    shell::Builder builder;
    // Notifications, the clipboard, start at login, global shortcuts, dialogs and updates
    // need no plugin of their own: the composition root makes and holds them.
    builder.plugin("log", init_logging);

    builder.manage<shots::Shots>()
        .manage<actions::Session>()
        .manage<QuitState>()
        .manage<updater::Updates>();

    builder.on_menu_event([&running](const shell::App&, std::string_view id) {
        if (running) menu::handle_menu_event(running->program, id);
    });
    builder
        .setup([&running, &options, startup_file, after = std::move(hooks.after_setup)](
                   const shell::App& app) -> std::expected<void, std::string> {
            auto made = setup_app(app, options, startup_file);
            if (!made) return std::unexpected(made.error());
            running = *made;
            if (after) after(running->program);
            return {};
        })
        .on_window_event([&running](const shell::Window& window, const shell::WindowEvent& event) {
            if (running) handle_window_event(running->program, window, event);
        })
        .on_command(
            [&running](const shell::App&, shell::Request request, shell::Responder responder) {
                // No page exists before the setup step; a call then is dropped like any unanswered.
                if (running)
                    commands::dispatch(running->program, std::move(request), std::move(responder));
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
    shell::end_process(
        shell::run(*app, [&running](const shell::App& running_app, const shell::RunEvent& event) {
            handle_run_event(running_app, running, event);
        }));
}

}  // namespace kelpmoor_lib
