#pragma once

namespace kelpmoor_lib {

// Builds the application and runs its main loop. Returns 1 when the application could not be
// built; otherwise the process ends with the loop's exit code when the loop ends. Main
// thread, once.
int run(int argc, char** argv);

}  // namespace kelpmoor_lib
