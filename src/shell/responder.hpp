#pragma once
// The one-shot answer to a command call. Copies share one state: whichever finishes first
// answers the call, later finishes are ignored, and when the last copy goes without an
// answer the call is rejected, so no page call ever hangs.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/call.hpp"

namespace kelpmoor_lib::shell {

class Responder {
  public:
    // Receives the one reply; the transport's sink hops to the main loop itself.
    using Sink = std::move_only_function<void(Reply)>;

    // The text a call gets when every copy of its responder was dropped unanswered.
    static std::string dropped_text(std::string_view command);

    Responder(std::string command, Sink sink);

    // Answers the call unless it was answered already (then false, nothing happens). Any
    // thread; finishing after the calling window died is safe.
    bool finish(Reply reply) const;
    bool resolve_json(std::string_view json_text) const { return finish(Reply::json(json_text)); }
    bool reject(std::string_view message) const { return finish(Reply::reject(message)); }

    bool finished() const;
    const std::string& command() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kelpmoor_lib::shell
