#pragma once
// Test commands by name for a shell under test: unknown names are rejected as the program's
// dispatcher rejects them ("Command {} not found").

#include <fmt/format.h>

#include <functional>
#include <map>
#include <string>

#include "shell/builder.hpp"

namespace kelpmoor_test {

class CommandTable {
  public:
    using Body =
        std::function<void(const kelpmoor_lib::shell::App&, const kelpmoor_lib::shell::Request&,
                           kelpmoor_lib::shell::Responder)>;

    void add(std::string name, Body body) { bodies_.emplace(std::move(name), std::move(body)); }

    // The command handler for Builder::on_command (the table must outlive the application).
    void dispatch(const kelpmoor_lib::shell::App& app, kelpmoor_lib::shell::Request request,
                  kelpmoor_lib::shell::Responder responder) const {
        auto it = bodies_.find(request.command);
        if (it == bodies_.end()) {
            responder.reject(fmt::format("Command {} not found", request.command));
            return;
        }
        it->second(app, request, std::move(responder));
    }

  private:
    std::map<std::string, Body, std::less<>> bodies_;
};

}  // namespace kelpmoor_test
