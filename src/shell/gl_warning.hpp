#pragma once
// With acceleration off the program turns GDK's GL off itself, and WebKit then warns at every
// start that GTK "failed" to make GL. That one warning says nothing the user can act on.

namespace kelpmoor_lib::shell::detail {

// From here on the warning that GTK failed to initialise GL is dropped; every other message
// reaches GLib's default handler as before. Main thread, before GTK is initialised.
void drop_gl_disabled_warning();

}  // namespace kelpmoor_lib::shell::detail
