#pragma once
// What a start of the program asks of the program that runs: nothing (a second start then
// opens the settings window), an image to open, or one of the actions. A request that arrives
// from outside is checked here before the program sees it.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "action/action.hpp"

namespace kelpmoor_lib::instance {

struct NoArguments {
    bool operator==(const NoArguments&) const = default;
};
struct OpenImage {
    std::filesystem::path path;  // absolute
    bool operator==(const OpenImage&) const = default;
};
struct RunAction {
    action::Action action;
    bool operator==(const RunAction&) const = default;
};
using Request = std::variant<NoArguments, OpenImage, RunAction>;

// An action by its id; the German refusal naming it otherwise. Any thread.
std::expected<Request, std::string> accept_action(std::string_view id);

// An image path that came from outside: an absolute path without NUL naming a regular file this
// process can open for reading (a link counts by its target); the German refusal naming the
// path otherwise. Opens nothing that could block or act on being opened. Any thread.
std::expected<Request, std::string> accept_path(std::string_view path);

}  // namespace kelpmoor_lib::instance
