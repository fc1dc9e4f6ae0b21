#pragma once
// The tray icon's image, drawn by the program: a dark rounded square with four light corner
// brackets (a viewfinder) and a light dot in the middle, on a transparent background.

#include "platform/window_host.hpp"

namespace kelpmoor_lib::tray {

inline constexpr int kIconSize = 32;

// 32 x 32 RGBA (4,096 bytes), edges anti-aliased. Any thread.
platform::TrayImage main_icon_image();

}  // namespace kelpmoor_lib::tray
