#pragma once

#include <memory>

#include "commands/services.hpp"
#include "shell/app.hpp"
#include "shell/call.hpp"
#include "shell/responder.hpp"

namespace kelpmoor_lib {

// The command handler for Builder::on_command: dispatches over the running program's
// services. Main loop.
// The running program's services, for the command bodies and the update-check thread.
std::shared_ptr<commands::Services> make_app_services(const shell::App& app);

void handle_invoke(const shell::App& app, shell::Request request, shell::Responder responder);

}  // namespace kelpmoor_lib
