/*
 * Finds the body registered under a call's exact name and passes it the call, or rejects the call.
 */
#include "shell/command_table.hpp"

#include <fmt/format.h>

#include "logging/log.hpp"

namespace kelpmoor_lib::shell {

bool CommandTable::add(std::string name, Body body) {
    const bool added = bodies_.emplace(name, std::move(body)).second;
    if (!added) KM_LOG_ERROR("kelpmoor_lib::shell", "command {} registered twice", name);
    return added;
}

void CommandTable::dispatch(const App& app, Request request, Responder responder) const {
    auto it = bodies_.find(request.command);
    if (it == bodies_.end()) {
        responder.reject(fmt::format("Command {} not found", request.command));
        return;
    }
    // The body gets a reference to this function's own request: work that goes on after it returns
    // needs a copy.
    it->second(app, request, std::move(responder));
}

}  // namespace kelpmoor_lib::shell
