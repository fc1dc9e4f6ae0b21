#pragma once
// A seam for the end-to-end tests, and nothing else: when the environment variable
// TOVRIN_TEST_ACTION names an action, that action starts two seconds after setup, exactly as a
// tray click would start it, and the moment the program owns the clipboard afterwards is
// printed to standard output with the time since the action started. TOVRIN_TEST_REPEAT=n
// runs it n times in a row and prints the median as well. Without the variable nothing
// happens.

#include "shell/app.hpp"

namespace kelpmoor_lib::actions {

inline constexpr const char* kTestActionVariable = "TOVRIN_TEST_ACTION";
inline constexpr const char* kTestRepeatVariable = "TOVRIN_TEST_REPEAT";

// Main thread, at the end of setup.
void run_test_action_from_environment(const shell::App& app);

}  // namespace kelpmoor_lib::actions
