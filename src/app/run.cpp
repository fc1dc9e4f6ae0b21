#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "actions/session.hpp"
#include "app/command_line.hpp"
#include "app/context.hpp"
#include "app/handlers.hpp"
#include "app/paths.hpp"
#include "app/quit.hpp"
#include "app/services.hpp"
#include "app/setup.hpp"
#include "commands/dispatch.hpp"
#include "instance/bus.hpp"
#include "logging/log.hpp"
#include "menu/menu_events.hpp"
#include "ocr/thread_limit.hpp"
#include "overlay/overlay_surface.hpp"
#include "shell/builder.hpp"
#include "shots/shots.hpp"
#include "threads/bands.hpp"
#include "threads/cpu_gate.hpp"
#include "updater/restart.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib {
namespace {

std::expected<void, std::string> init_logging(const shell::App& app) {
    logging::init(log_folder(app.config().identifier));
    return {};
}

// Requests that came before the program record existed: this start's own action first, then
// those of later starts, served once the setup is done.
struct Arrivals {
    RunningProgram* running = nullptr;
    std::vector<instance::Request> waiting;
    std::optional<std::string> no_bus;  // logged once logging is up
};

// Prints what the command line asked to be printed; the exit status.
int print_usage(const Usage& usage) {
    std::fputs(usage.text.c_str(), usage.status == 0 ? stdout : stderr);
    return usage.status;
}

}  // namespace

int run(int argc, char** argv, RunHooks hooks) {
    shell::hold_quit_signals();
    // glibc's own number of malloc arenas stays: capped at two, or at one per core, a 4K
    // shot's PNG reached the pasting program ~5 ms later, while a burst left no less behind.
    // What a burst's captures leave in them is freed instead: large blocks are mapped.
    threads::map_large_blocks();
    // While this is the only thread (setenv races with any other thread's getenv).
    ocr::set_omp_thread_limit();
    updater::take_start_report();
    std::error_code no_cwd;
    const auto given = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    // The launcher's token lets the running program bring the overlay to the front.
    const auto asked = read_command_line(std::span<const char* const>(argv + (argc > 0), given),
                                         std::filesystem::current_path(no_cwd),
                                         instance::launch_token(std::getenv("XDG_ACTIVATION_TOKEN"),
                                                                std::getenv("DESKTOP_STARTUP_ID")));
    if (!asked) return print_usage(asked.error());

    auto context = create_app_context();
    // Before GTK and the web context: a later start only hands its request over and ends.
    // Every handler below is called only from the main loop, and the program record exists
    // only after the setup step, which runs first in it.
    auto& arrivals = *new Arrivals();  // the receiver keeps it for the life of the process
    const auto claimed = instance::claim(instance::bus_names(context.config->identifier), *asked,
                                         [&arrivals](instance::Request request) {
                                             if (arrivals.running)
                                                 serve_request(arrivals.running->program, request);
                                             else
                                                 arrivals.waiting.push_back(std::move(request));
                                         });
    if (std::holds_alternative<instance::Handed>(claimed)) return 0;
    if (const auto* refused = std::get_if<instance::Refused>(&claimed)) {
        std::fprintf(stderr, "tovrin: %s\n", refused->text.c_str());
        return 1;
    }
    if (const auto* alone = std::get_if<instance::NoBus>(&claimed)) arrivals.no_bus = alone->text;

    std::optional<std::filesystem::path> startup_file;
    if (const auto* image = std::get_if<instance::OpenImage>(&*asked)) startup_file = image->path;
    if (std::holds_alternative<instance::RunAction>(*asked)) arrivals.waiting.push_back(*asked);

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

    auto& running = arrivals.running;
    builder.on_menu_event([&running](const shell::App&, std::string_view id) {
        if (running) menu::handle_menu_event(running->program, id);
    });
    builder
        .setup([&arrivals, &options, startup_file, after = std::move(hooks.after_setup)](
                   const shell::App& app) -> std::expected<void, std::string> {
            if (arrivals.no_bus)
                KM_LOG_WARN("kelpmoor_lib", "Sitzungsbus nicht erreichbar: {}", *arrivals.no_bus);
            auto made = setup_app(app, options, startup_file);
            if (!made) return std::unexpected(made.error());
            arrivals.running = *made;
            if (after) after(arrivals.running->program);
            for (const auto& request : std::exchange(arrivals.waiting, {}))
                serve_request(arrivals.running->program, request);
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
            })
        // The capture overlays, the only windows with a backdrop; their frames are converted in
        // bands on the runner's crew. Only a capture opens one, and none runs before the setup
        // step made the program.
        .native_surfaces(
            [&running](const platform::WindowOptions& surface, shell::FrameMemory memory) {
                static threads::InlineBands before_setup;
                return overlay::make_overlay_surface(
                    surface, memory, running ? running->runner.bands() : before_setup);
            });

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
