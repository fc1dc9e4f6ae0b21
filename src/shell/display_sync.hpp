#pragma once
// The shell's requests to the X server, processed.

namespace kelpmoor_lib::shell {

// Returns once the X server has handled every request GTK made so far (windows destroyed,
// grabs released). Main thread.
void sync_display();

}  // namespace kelpmoor_lib::shell
