#pragma once
// A notifier for tests: keeps every notification, in order, and shows nothing.

#include <mutex>
#include <string>
#include <vector>

#include "notify/notifier.hpp"

namespace kelpmoor_lib::notify {

struct Notification {
    std::string title;
    std::string body;

    bool operator==(const Notification&) const = default;
};

class RecordingNotifier final : public Notifier {
  public:
    void show_notification(std::string title, std::string body) override {
        std::lock_guard lock(mutex_);
        sent_.push_back({std::move(title), std::move(body)});
    }

    std::vector<Notification> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Notification> sent_;
};

}  // namespace kelpmoor_lib::notify
