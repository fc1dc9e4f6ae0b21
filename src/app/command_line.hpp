#pragma once
// The program's command line: nothing, an image file, or --action with one action id; --help.
// What it asks is a request for the program that runs (this one, when it is the first start).

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "instance/request.hpp"

namespace kelpmoor_lib {

// What is printed instead of starting, and the exit status: 0 for --help (on standard output),
// 2 for an unknown option, a missing or unknown action id or arguments after the id (on
// standard error, with the valid ids).
struct Usage {
    int status;
    std::string text;
};

// The request of the arguments after the program path. The first argument decides: "--help"
// or "-h"; "--action ID" (or "--action=ID") and nothing after it; "--" and then a path; any
// other argument beginning with "-" is an unknown option; else it is the image path, made
// absolute against cwd (a running program has another working folder), further arguments are
// ignored. An action carries launch_token (instance::launch_token), with which the program that
// runs it brings its window to the front.
std::expected<instance::Request, Usage> read_command_line(std::span<const char* const> arguments,
                                                          const std::filesystem::path& cwd,
                                                          std::string_view launch_token = {});

// The arguments a restart starts the program with: those it was started with, less an action
// (it was asked for once; a restart after an update must not repeat it).
std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments);

}  // namespace kelpmoor_lib
