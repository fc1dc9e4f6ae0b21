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
    // The desktop's leave to bring our window to the front (a Wayland activation token or an
    // X11 startup id) that the start was launched with; empty when it had none.
    std::string activation_token{};
    bool operator==(const RunAction&) const = default;
};
using Request = std::variant<NoArguments, OpenImage, RunAction>;

// An action by its id, with the activation token it came with (empty: none); the German refusal
// naming the id or the token otherwise. A token is plain: 1 to 512 printable ASCII characters,
// no space. Any thread.
std::expected<Request, std::string> accept_action(std::string_view id,
                                                  std::string_view activation_token = {});

// Whether a token is plain in the sense above.
bool plain_token(std::string_view token);

// The activation token a launcher gave this start: XDG_ACTIVATION_TOKEN (Wayland) before
// DESKTOP_STARTUP_ID (X11-style launchers), each only when plain; empty when neither is.
std::string launch_token(const char* xdg_activation_token, const char* desktop_startup_id);

// An image path that came from outside: an absolute path without NUL naming a regular file this
// process can open for reading (a link counts by its target); the German refusal naming the
// path otherwise. Opens nothing that could block or act on being opened. Any thread.
std::expected<Request, std::string> accept_path(std::string_view path);

}  // namespace kelpmoor_lib::instance
