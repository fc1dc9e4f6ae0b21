#pragma once
// The desktop's leave to bring a window of ours to the front. A compositor raises and focuses a
// window only for the application that has the focus, or with a token that a launcher (a
// keyboard shortcut, a menu) handed to the start that asked for it; a later start hands its
// token to the running program, which presents its next window with it.

#include <string_view>

namespace kelpmoor_lib::shell {

// The next window presented (the capture overlay, the clipboard's focus window) comes to the
// front with this token: an xdg-activation token on Wayland, a startup id on X11, where its
// time also stamps our next windows. An empty token changes nothing. Main thread, after GTK
// is up.
void use_activation_token(std::string_view token);

}  // namespace kelpmoor_lib::shell
