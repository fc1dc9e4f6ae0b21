/*
 * Builds the default hotkeys from the struct's own member initialisers.
 */
#include "settings/settings.hpp"

namespace kelpmoor_lib::settings {

Hotkeys default_hotkeys() { return Hotkeys{}; }

}  // namespace kelpmoor_lib::settings
