#pragma once
// The update state: what the last successful check found, and the last version announced in
// this run. Memory only; each field has its own lock, held only to copy or replace.

#include <mutex>
#include <optional>
#include <string>

#include "updater/update_record.hpp"

namespace kelpmoor_lib::updater {

class Updates {
  public:
    // Replaces the pending update; none clears it. Only after a successful check.
    void set_pending_update(std::optional<UpdateRecord> update) {
        std::lock_guard lock(pending_mutex_);
        pending_ = std::move(update);
    }
    // A full copy of the pending update, or none.
    std::optional<UpdateRecord> pending_update() const {
        std::lock_guard lock(pending_mutex_);
        return pending_;
    }
    // The pending update's version, or none.
    std::optional<std::string> available_version() const {
        auto copy = pending_update();
        if (!copy) return std::nullopt;
        return std::move(copy->version);
    }

    // Records version as announced; false when it already was (no second notification).
    bool mark_notified(const std::string& version) {
        std::lock_guard lock(notified_mutex_);
        if (notified_ == version) return false;
        notified_ = version;
        return true;
    }

  private:
    mutable std::mutex pending_mutex_;
    std::optional<UpdateRecord> pending_;
    mutable std::mutex notified_mutex_;
    std::optional<std::string> notified_;
};

}  // namespace kelpmoor_lib::updater
