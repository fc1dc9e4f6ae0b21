#include "menu/menu_events.hpp"

#include "actions/runner.hpp"
#include "logging/log.hpp"
#include "tray/tray_menu.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::menu {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::menu";
constexpr std::string_view kWindowPrefix = "menu:";

void forward_to_focused_window(MenuTarget& target, std::string_view rest) {
    for (const auto& label : target.window_labels()) {
        auto focused = target.has_focus(label);
        if (!focused || !*focused) continue;  // a failed query counts as not focused
        std::string payload;
        wire::append_quoted(payload, rest);
        if (auto sent = target.emit_menu(label, std::move(payload)); !sent)
            KM_LOG_WARN(kTarget, "Menübefehl {} nicht zugestellt: {}", rest, sent.error());
        return;
    }
}

class AppTarget final : public MenuTarget {
  public:
    explicit AppTarget(const actions::Program& program) : program_(program), app_(program.app) {}

    std::vector<std::string> window_labels() override { return app_.window_labels(); }
    std::expected<bool, std::string> has_focus(const std::string& label) override {
        auto window = app_.get_window(label);
        if (!window) return std::unexpected("window " + label + " not found");
        return window->is_focused();
    }
    std::expected<void, std::string> emit_menu(const std::string& label,
                                               std::string payload_json) override {
        app_.emit_to(label, "menu", std::move(payload_json));
        return {};
    }
    void dispatch(action::Action action) override { actions::dispatch_action(program_, action); }
    // The run handler's exit step finishes a running recording.
    void quit() override { app_.exit(0); }

  private:
    const actions::Program& program_;
    const shell::App& app_;
};

}  // namespace

void route_menu_event(MenuTarget& target, std::string_view id) {
    if (id.starts_with(kWindowPrefix)) {
        forward_to_focused_window(target, id.substr(kWindowPrefix.size()));
        return;
    }
    if (auto action = action::parse_action(id)) {
        target.dispatch(*action);
        return;
    }
    if (id == tray::kQuitItemId) target.quit();
}

void handle_menu_event(const actions::Program& program, std::string_view id) {
    AppTarget target(program);
    route_menu_event(target, id);
}

}  // namespace kelpmoor_lib::menu
