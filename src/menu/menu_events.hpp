#pragma once
// What a click on a tray menu item does: an action id runs that action, an id beginning
// "menu:" goes to the focused window as the event "menu" with the rest of the id, the quit item
// ends the program, anything else does nothing.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "action/action.hpp"
#include "actions/program.hpp"

namespace kelpmoor_lib::menu {

// What the routing reaches; the application's form is in handle_menu_event.
class MenuTarget {
  public:
    virtual ~MenuTarget() = default;
    virtual std::vector<std::string> window_labels() = 0;
    virtual std::expected<bool, std::string> has_focus(const std::string& label) = 0;
    virtual std::expected<void, std::string> emit_menu(const std::string& label,
                                                       std::string payload_json) = 0;
    virtual void dispatch(action::Action action) = 0;
    virtual void quit() = 0;
};

void route_menu_event(MenuTarget& target, std::string_view id);

// The shell's menu-event handler over the running program. Main thread.
void handle_menu_event(const actions::Program& program, std::string_view id);

}  // namespace kelpmoor_lib::menu
