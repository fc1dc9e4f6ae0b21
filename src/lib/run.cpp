#include "lib/run.hpp"

#include "actions/session.hpp"
#include "lib/context.hpp"
#include "lib/handlers.hpp"
#include "lib/paths.hpp"
#include "lib/pending_files.hpp"
#include "lib/setup.hpp"
#include "logging/log.hpp"
#include "shell/builder.hpp"
#include "shell/command_table.hpp"
#include "shots/shots.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib {
namespace {

std::expected<void, std::string> init_logging(const shell::App& app) {
    logging::init(log_folder(app.config().identifier));
    return {};
}

// The program's commands. Lives for the whole process.
shell::CommandTable& commands() {
    static auto* table = new shell::CommandTable();
    return *table;
}

}  // namespace

int run(int, char**) {
    shell::Builder builder;
    builder.plugin("log", init_logging);

    builder.manage<shots::Shots>()
        .manage<actions::Session>()
        .manage<PendingFiles>()
        .manage<updater::Updates>();

    builder.setup(setup_app)
        .on_window_event(handle_window_event)
        .on_command([](const shell::App& app, shell::Request request, shell::Responder responder) {
            commands().dispatch(app, std::move(request), std::move(responder));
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
    return shell::run(*app, handle_run_event);
}

}  // namespace kelpmoor_lib
