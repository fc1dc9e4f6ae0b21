#pragma once
// The registration table of program commands: name → body. Unknown names are rejected with
// "Command {} not found", the wire name in braces.

#include <map>
#include <string>

#include "shell/builder.hpp"

namespace kelpmoor_lib::shell {

class CommandTable {
  public:
    using Body = std::function<void(const App&, const Request&, Responder)>;

    // A name registered twice is a programming error (the second one is refused, false).
    bool add(std::string name, Body body);

    // The command handler for Builder::on_command (the table must outlive the application).
    void dispatch(const App& app, Request request, Responder responder) const;

  private:
    std::map<std::string, Body, std::less<>> bodies_;
};

}  // namespace kelpmoor_lib::shell
