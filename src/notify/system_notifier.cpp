/*
 * Holds the process's one notifier in a static slot guarded by a mutex, and passes messages to
 * whatever is installed there.
 */
#include "notify/system_notifier.hpp"

#include <mutex>

#include "logging/log.hpp"

namespace kelpmoor_lib::notify {
namespace {

std::mutex& slot_mutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Notifier>& slot() {
    static auto* s = new std::shared_ptr<Notifier>();  // outlives static destruction
    return *s;
}

}  // namespace

void install_system_notifier(std::shared_ptr<Notifier> notifier) {
    std::lock_guard lock(slot_mutex());
    slot() = std::move(notifier);
}

std::shared_ptr<Notifier> system_notifier() {
    std::lock_guard lock(slot_mutex());
    return slot();
}

void show_notification(std::string title, std::string body) {
    // This local copy keeps the notifier alive during the call even if another thread replaces the
    // slot. The lock is already released, so a slow notifier does not hold up other callers.
    if (auto notifier = system_notifier()) {
        notifier->show_notification(std::move(title), std::move(body));
        return;
    }
    KM_LOG_WARN("kelpmoor_lib::notify::linux", "Mitteilung fehlgeschlagen: {}",
                "no notification service installed");
}

}  // namespace kelpmoor_lib::notify
