/*
 * Gives running work a bounded time to finish at quit and, when that runs out, names the captures
 * still open by the times they were pressed. The same text goes to the log and to a notification.
 */
#include "actions/quit_work.hpp"

#include <fmt/format.h>

#include <ctime>

#include "logging/log.hpp"
#include "threads/threads.hpp"

namespace kelpmoor_lib::actions {

std::string unsaved_captures_text(
    const std::vector<std::chrono::system_clock::time_point>& pressed) {
    std::string times;
    for (const auto at : pressed) {
        const std::time_t t = std::chrono::system_clock::to_time_t(at);
        std::tm local{};
        ::localtime_r(&t, &local);
        if (!times.empty()) times += ", ";
        times += fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
    }
    // One press gives the singular. An empty list would leave "Aufnahmen von " without a time, so
    // the caller checks for that first.
    return fmt::format("{} von {}", pressed.size() == 1 ? "Aufnahme" : "Aufnahmen", times);
}

bool finish_work_for_quit(const Program& program, std::chrono::milliseconds limit) {
    if (threads::wait_at_quit(limit)) return true;
    KM_LOG_WARN("kelpmoor_lib", "Beenden mit {} laufenden Aufnahmen", threads::running_at_quit());
    const auto pressed = program.runner.cpu().unfinished();
    // Time can run out with no press to name; the answer stays false, but there is nothing to tell
    // the user.
    if (pressed.empty()) return false;
    auto text = unsaved_captures_text(pressed);
    KM_LOG_ERROR("kelpmoor_lib::actions", "Nicht gespeichert: {}", text);
    program.notify("Nicht gespeichert", std::move(text));
    return false;
}

}  // namespace kelpmoor_lib::actions
