/*
 * Turns the arguments into either an instance::Request or a Usage, which travels as the error
 * value even for --help with its status 0. read_command_line decides by the first argument and
 * passes both action spellings to action_request; refused builds each status 2 answer, the reason
 * above the full usage text. restart_arguments tests for the same two spellings, so a change to
 * them belongs in both places.
 */
#include "app/command_line.hpp"

#include <string_view>

namespace kelpmoor_lib {
namespace {

constexpr std::string_view kAction = "--action";

std::string usage_text() {
    std::string text =
        "Aufruf: tovrin [DATEI]\n"
        "        tovrin --action AKTION\n"
        "        tovrin --help\n"
        "\n"
        "Läuft Tovrin schon, übernimmt das laufende Programm den Aufruf: eine Bilddatei öffnet\n"
        "es im Editor, ohne Argument öffnet es die Einstellungen, --action führt die Aktion aus.\n"
        "Sonst startet Tovrin und tut dann dasselbe (ohne Argument: nur im Infobereich).\n"
        "\n"
        "Aktionen:\n";
    // The ids come from the table, so a new one appears in the help and in every refusal without
    // touching the text above.
    for (const auto id : action::kActionIds) text += "  " + std::string(id) + "\n";
    return text;
}

Usage refused(const std::string& why) { return {2, "tovrin: " + why + "\n\n" + usage_text()}; }

std::expected<instance::Request, Usage> action_request(std::span<const char* const> rest,
                                                       std::string_view first,
                                                       std::string_view launch_token) {
    std::string_view id;
    if (first == kAction) {
        if (rest.empty()) return std::unexpected(refused("--action ohne Aktion"));
        id = rest.front();
        rest = rest.subspan(1);
    } else {
        // Skips the "=" as well: kAction has 8 characters, so "--action=x" is cut at 9 and leaves
        // "x". "--action=" leaves an empty id, which accept_action gets to judge.
        id = first.substr(kAction.size() + 1);
    }
    if (!rest.empty())
        return std::unexpected(
            refused("nach der Aktion ist nichts erlaubt: " + std::string(rest.front())));
    auto request = instance::accept_action(id);
    if (!request) return std::unexpected(refused(request.error()));
    // Only a plain token is kept; a start without one still runs its action.
    if (instance::plain_token(launch_token))
        std::get<instance::RunAction>(*request).activation_token = launch_token;
    return *request;
}

}  // namespace

std::expected<instance::Request, Usage> read_command_line(std::span<const char* const> arguments,
                                                          const std::filesystem::path& cwd,
                                                          std::string_view launch_token) {
    if (arguments.empty()) return instance::NoArguments{};
    const std::string_view first = arguments.front();
    if (first == "--help" || first == "-h") return std::unexpected(Usage{0, usage_text()});
    if (first == kAction || first.starts_with("--action="))
        return action_request(arguments.subspan(1), first, launch_token);
    std::filesystem::path path;
    if (first == "--") {
        // A lone "--" counts as no argument; with a path after it, even a name such as "-a.png" is
        // taken as a file.
        if (arguments.size() < 2) return instance::NoArguments{};
        path = arguments[1];
    } else if (first.size() > 1 && first.front() == '-') {
        return std::unexpected(refused("unbekannte Option: " + std::string(first)));
    } else {
        path = std::string(first);
    }
    // Without this, an empty argument would be joined to cwd and ask for the folder itself as an
    // image.
    if (path.empty()) return instance::NoArguments{};
    return instance::OpenImage{path.is_absolute() ? path : cwd / path};
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments) {
    // Here index 0 is the program path, unlike in read_command_line, so the deciding argument is
    // at index 1.
    if (arguments.size() > 1 && (arguments[1] == kAction || arguments[1].starts_with("--action=")))
        return {arguments.front()};
    return arguments;
}

}  // namespace kelpmoor_lib
