/*
 * Runs an update check, stores its result and drives the repeated checks. The loop only sleeps and
 * calls its hooks, the background step turns an outcome into log lines and perhaps a notification,
 * and the check itself fills the shared Updates object. That object also decides whether a version
 * still has to be announced.
 */
#include "updater/background.hpp"

#include <fmt/format.h>

#include <thread>

#include "logging/log.hpp"

namespace kelpmoor_lib::updater {
namespace {
constexpr const char* kLog = "kelpmoor_lib::updater";
}

CheckOutcome run_update_check(FacilityOptions options, Updates& updates,
                              const std::function<void()>& refresh_update_menu) {
    std::expected<std::optional<UpdateRecord>, UpdateError> found;
    {
        auto checker = Checker::obtain(std::move(options));
        if (!checker) return std::unexpected(update_error_message(std::move(checker.error())));
        found = checker->check();
    }  // the checker goes before anything is stored
    if (!found) return std::unexpected(update_error_message(std::move(found.error())));
    std::optional<std::string> version;
    // The version is copied out first, because the next step moves the record away.
    if (*found) version = (*found)->version;
    // An empty result is handed over too. The menu is refreshed only afterwards, so a rebuild that
    // reads the pending update finds the new state.
    updates.set_pending_update(std::move(*found));
    refresh_update_menu();
    return version;
}

void check_in_background(const std::function<CheckOutcome()>& check, Updates& updates,
                         const Notify& notify) {
    auto outcome = check();
    if (!outcome) {
        KM_LOG_INFO(kLog, "Update-Suche ohne Ergebnis: {}", outcome.error());
        return;
    }
    if (!*outcome) {
        KM_LOG_INFO(kLog, "Tovrin ist auf dem neuesten Stand");
        return;
    }
    const std::string& version = **outcome;
    KM_LOG_INFO(kLog, "Neue Version {} gefunden", version);
    if (updates.mark_notified(version))
        notify("Update für Tovrin",
               fmt::format("Version {} ist verfügbar. Öffne das Menü und wähle „Update "
                           "installieren“.",
                           version));
}

void update_check_loop(const LoopHooks& hooks, std::chrono::seconds first_delay,
                       std::chrono::seconds period) {
    if (!hooks.sleep(first_delay)) return;
    while (true) {
        // The setting is asked anew in each round: switching it off skips checks but keeps the
        // loop alive, and switching it on takes effect after the current sleep.
        if (hooks.auto_update_check()) hooks.cycle();
        if (!hooks.sleep(period)) return;
    }
}

bool sleep_relative(std::chrono::seconds duration) {
    std::this_thread::sleep_for(duration);
    return true;
}

}  // namespace kelpmoor_lib::updater
