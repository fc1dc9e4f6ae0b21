#pragma once
// The probe program's addition to the running program, for the end-to-end tests and the
// hotkey benchmark only (the shipped program has no such seam): when the environment variable
// TOVRIN_TEST_ACTION names an action, that action starts two seconds after setup, exactly as a
// tray click would start it, and the moment the program owns the clipboard afterwards is
// printed to standard output with the time since the action started. TOVRIN_TEST_REPEAT=n
// runs it n times in a row and prints the median as well. Without the variable nothing
// happens.

#include "actions/program.hpp"
#include "clipboard/clipboard.hpp"

namespace kelpmoor_test {

inline constexpr const char* kTestActionVariable = "TOVRIN_TEST_ACTION";
inline constexpr const char* kTestRepeatVariable = "TOVRIN_TEST_REPEAT";

// With the variable set, the clipboard that times the system's writes; else system. Once,
// before setup (RunHooks::wrap_clipboard).
kelpmoor_lib::clipboard::Clipboard& clipboard_for_test_action(
    kelpmoor_lib::clipboard::Clipboard& system);

// Main thread, at the end of setup.
void run_test_action_from_environment(const kelpmoor_lib::actions::Program& program);

}  // namespace kelpmoor_test
