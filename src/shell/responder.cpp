/*
 * Carries one Reply from whoever handles a command to the transport's sink. Responder merely
 * forwards to the State its copies share, where the done flag picks a single winner among threads
 * and the destructor supplies a rejection if no one answered.
 */
#include "shell/responder.hpp"

#include <fmt/format.h>

#include <atomic>
#include <exception>

#include "logging/log.hpp"

namespace kelpmoor_lib::shell {

struct Responder::State {
    std::string command;
    Sink sink;
    std::atomic<bool> done{false};

    bool deliver(Reply reply) {
        // Of two threads finishing together, the second reads true here and leaves, so sink is
        // called once and needs no lock.
        if (done.exchange(true)) return false;
        try {
            sink(std::move(reply));
        } catch (const std::exception& e) {
            KM_LOG_ERROR("kelpmoor_lib::shell", "reply to {} lost: {}", command, e.what());
        }
        sink = nullptr;  // releases the transport's request now, not with the last copy
        return true;
    }

    ~State() {
        if (!done.load()) deliver(Reply::reject(dropped_text(command)));
    }
};

std::string Responder::dropped_text(std::string_view command) {
    return fmt::format("Command {} ended without a reply", command);
}

Responder::Responder(std::string command, Sink sink)
    : state_(std::make_shared<State>(std::move(command), std::move(sink))) {}

bool Responder::finish(Reply reply) const { return state_->deliver(std::move(reply)); }

bool Responder::finished() const { return state_->done.load(); }

const std::string& Responder::command() const { return state_->command; }

}  // namespace kelpmoor_lib::shell
