#pragma once
// One ordered list of what the fakes were asked, shared by them, so that a test sees the order
// across services (the clipboard before the window, the window before its event).

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelpmoor_test {

class Journal {
  public:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The lines that begin with prefix, in order.
    std::vector<std::string> starting(std::string_view prefix) const {
        std::vector<std::string> out;
        for (auto& line : lines())
            if (line.starts_with(prefix)) out.push_back(line);
        return out;
    }
    bool has(std::string_view line) const {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace kelpmoor_test
