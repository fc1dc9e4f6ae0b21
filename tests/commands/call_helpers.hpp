#pragma once
// Making a call as the transport would and catching its one reply.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "shell/call.hpp"
#include "shell/responder.hpp"

namespace kelpmoor_test {

struct Caught {
    std::shared_ptr<std::optional<kelpmoor_lib::shell::Reply>> reply =
        std::make_shared<std::optional<kelpmoor_lib::shell::Reply>>();

    kelpmoor_lib::shell::Responder responder(const std::string& command) const {
        return kelpmoor_lib::shell::Responder(
            command, [r = reply](kelpmoor_lib::shell::Reply got) { *r = std::move(got); });
    }
    bool answered() const { return reply->has_value(); }
    std::string body() const {
        const auto& b = (*reply)->body;
        return std::string(b.begin(), b.end());
    }
};

inline kelpmoor_lib::shell::Request json_request(std::string command, std::string args_text,
                                                 std::string label = "editor") {
    kelpmoor_lib::shell::Request r;
    r.label = std::move(label);
    r.command = std::move(command);
    r.body.assign(args_text.begin(), args_text.end());
    r.content_type = "application/json";
    return r;
}

inline kelpmoor_lib::shell::Request bytes_request(std::string command, std::vector<uint8_t> body,
                                                  std::optional<std::string> x_params) {
    kelpmoor_lib::shell::Request r;
    r.label = "editor";
    r.command = std::move(command);
    r.body = std::move(body);
    r.content_type = "application/octet-stream";
    r.x_params = std::move(x_params);
    return r;
}

}  // namespace kelpmoor_test
