#pragma once
// X11's one integer window scale as GDK knows it (GDK_SCALE, else the XSETTINGS value).

namespace kelpmoor_lib::shell {

// Any thread. On the main loop it reads GDK. Elsewhere it answers the last reading and has
// the main loop read again in the background, so a capture never waits for a busy main loop;
// only the very first call from a worker waits for a reading. 1 when none can be had.
int window_scale_factor();

}  // namespace kelpmoor_lib::shell
