#pragma once

namespace kelpmoor_lib {

// Builds the application and runs its main loop; returns the process's exit status (1 when
// the application could not be built). Main thread, once.
int run(int argc, char** argv);

}  // namespace kelpmoor_lib
