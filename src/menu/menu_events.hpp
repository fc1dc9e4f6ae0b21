#pragma once
// What a click on a tray menu item does: an action id runs that action, an id beginning
// "menu:" goes to the focused window as the event "menu" with the rest of the id, the quit item
// ends the program, anything else does nothing.

#include <string_view>
#include <variant>

#include "action/action.hpp"
#include "actions/program.hpp"

namespace kelpmoor_lib::menu {

struct ToFocusedWindow {
    std::string_view rest;  // the id after "menu:"
};
struct RunAction {
    action::Action action;
};
struct Quit {};
struct Ignore {};
using Route = std::variant<ToFocusedWindow, RunAction, Quit, Ignore>;

// Where a click on the item with this id goes. Exact, case-sensitive matching.
Route route_menu_event(std::string_view id);

// The shell's menu-event handler. Main thread.
void handle_menu_event(const actions::Program& program, std::string_view id);

}  // namespace kelpmoor_lib::menu
