#pragma once

#include "shell/app.hpp"
#include "shell/call.hpp"
#include "shell/responder.hpp"

namespace kelpmoor_lib {

// The command handler for Builder::on_command: dispatches over the running program's
// services. Main loop.
void handle_invoke(const shell::App& app, shell::Request request, shell::Responder responder);

}  // namespace kelpmoor_lib
