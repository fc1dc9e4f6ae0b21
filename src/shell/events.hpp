#pragma once
// Run events (what the main loop reports to the run-event handler).

#include <optional>

namespace kelpmoor_lib::shell {

struct RunEvent {
    enum class Kind {
        ExitRequested,  // code absent: the last window was destroyed; present: exit(code)
        Exit,           // the loop has ended; nothing can be prevented any more
    };
    Kind kind;
    std::optional<int> code;

    // ExitRequested only: the loop keeps running.
    void prevent_exit() const {
        if (prevented_) *prevented_ = true;
    }
    bool* prevented_ = nullptr;
};

}  // namespace kelpmoor_lib::shell
