#pragma once
// A notifier for tests: keeps every notification, in order, and shows nothing; with a journal
// it writes "notify {title}: {body}" there too.

#include <mutex>
#include <string>
#include <vector>

#include "fakes/journal.hpp"
#include "notify/notifier.hpp"

namespace kelpmoor_lib::notify {

struct Notification {
    std::string title;
    std::string body;

    bool operator==(const Notification&) const = default;
};

class RecordingNotifier final : public Notifier {
  public:
    RecordingNotifier() = default;
    explicit RecordingNotifier(kelpmoor_test::Journal& journal) : journal_(&journal) {}

    void show_notification(std::string title, std::string body) override {
        if (journal_) journal_->add("notify " + title + ": " + body);
        std::lock_guard lock(mutex_);
        sent_.push_back({std::move(title), std::move(body)});
    }

    std::vector<Notification> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

  private:
    kelpmoor_test::Journal* journal_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Notification> sent_;
};

}  // namespace kelpmoor_lib::notify
