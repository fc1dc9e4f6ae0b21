#pragma once
// The default icon of every window: the program's own icon from the embedded asset table.

#include "config/assets.hpp"

namespace kelpmoor_lib::shell::detail {

// Sets GTK's default window icon from "/icon.png" at 32 and 64 pixels (the standard size and
// its double for scaled screens). When that fails, logs the warning and windows go without.
// Main thread, after GTK is initialised.
void set_default_window_icon(const config::AssetTable& assets);

}  // namespace kelpmoor_lib::shell::detail
