#pragma once
// The update state: what the last successful check found, and the last version announced in
// this run. Memory only.

#include <mutex>
#include <optional>
#include <string>

namespace kelpmoor_lib::updater {

struct PendingUpdate {
    std::string version;
};

class Updates {
  public:
    // The pending update's version, or none. Changes nothing.
    std::optional<std::string> available_version() const {
        std::lock_guard lock(pending_mutex_);
        if (!pending_) return std::nullopt;
        return pending_->version;
    }

    void set_pending(std::optional<PendingUpdate> update) {
        std::lock_guard lock(pending_mutex_);
        pending_ = std::move(update);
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
    std::optional<PendingUpdate> pending_;
    mutable std::mutex notified_mutex_;
    std::optional<std::string> notified_;
};

}  // namespace kelpmoor_lib::updater
