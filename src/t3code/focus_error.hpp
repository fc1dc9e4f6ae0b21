#pragma once
// The failure to bring the target application's window to the front before a paste.

#include <string>

namespace kelpmoor_lib::t3code {

struct FocusError {};

inline std::string display_text(FocusError) {
    return "Das Fenster ließ sich nicht nach vorn holen";
}

inline std::string diagnostic(FocusError) { return "FocusError"; }

}  // namespace kelpmoor_lib::t3code
