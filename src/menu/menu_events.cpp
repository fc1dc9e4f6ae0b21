#include "menu/menu_events.hpp"

#include "action/action.hpp"
#include "actions/runner.hpp"
#include "logging/log.hpp"
#include "tray/tray_menu.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::menu {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::menu";
constexpr std::string_view kWindowPrefix = "menu:";

// Events reach every listening page; it goes out only when a window holds the focus, whose
// page is the one meant.
void forward_to_focused_window(const actions::Program& program, std::string_view rest) {
    auto& host = program.host;
    for (const auto& label : host.window_labels()) {
        auto focused = host.is_focused(label);
        if (!focused || !*focused) continue;  // a failed query counts as not focused
        std::string payload;
        wire::append_quoted(payload, rest);
        if (auto sent = host.emit("menu", std::move(payload)); !sent)
            KM_LOG_WARN(kTarget, "Menübefehl {} nicht zugestellt: {}", rest, sent.error());
        return;
    }
}

}  // namespace

Route route_menu_event(std::string_view id) {
    if (id.starts_with(kWindowPrefix)) return ToFocusedWindow{id.substr(kWindowPrefix.size())};
    if (auto action = action::parse_action(id)) return RunAction{*action};
    if (id == tray::kQuitItemId) return Quit{};
    return Ignore{};
}

void handle_menu_event(const actions::Program& program, std::string_view id) {
    const Route route = route_menu_event(id);
    if (const auto* forward = std::get_if<ToFocusedWindow>(&route))
        forward_to_focused_window(program, forward->rest);
    else if (const auto* run = std::get_if<RunAction>(&route))
        actions::dispatch_action(program, run->action);
    else if (std::holds_alternative<Quit>(route))
        program.host.exit(0);  // the run handler's exit step finishes a running recording
}

}  // namespace kelpmoor_lib::menu
