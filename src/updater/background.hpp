#pragma once
// The one update check, and the background cycle around it: 20 s after start, then 86,400 s
// after each cycle's end, a check while autoUpdateCheck is on; a found version is announced
// once per run. Clock, settings, check and notification are handed in, so that tests drive
// the cycle with a fake clock.

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "updater/facility.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib::updater {

// The found version, none, or the German failure text.
using CheckOutcome = std::expected<std::optional<std::string>, std::string>;

// Obtains a checker and checks; only a successful check stores its outcome and then rebuilds
// the menu. Logs nothing.
CheckOutcome run_update_check(FacilityOptions options, Updates& updates,
                              const std::function<void()>& refresh_update_menu);

using Notify = std::function<void(std::string title, std::string body)>;

// One background cycle's check: log lines, and a notification for a version not announced yet.
void check_in_background(const std::function<CheckOutcome()>& check, Updates& updates,
                         const Notify& notify);

struct LoopHooks {
    // Sleeps; false ends the loop (only fakes do).
    std::function<bool(std::chrono::seconds)> sleep;
    std::function<bool()> auto_update_check;  // a fresh copy of the setting
    std::function<void()> cycle;              // check_in_background
};

inline constexpr std::chrono::seconds kFirstDelay{20};
inline constexpr std::chrono::seconds kPeriod{86'400};

void update_check_loop(const LoopHooks& hooks, std::chrono::seconds first_delay = kFirstDelay,
                       std::chrono::seconds period = kPeriod);

// A plain relative sleep of the calling thread for the whole duration (a signal does not cut
// it short, and no clock error makes it return at once). Always true.
bool sleep_relative(std::chrono::seconds duration);

}  // namespace kelpmoor_lib::updater
