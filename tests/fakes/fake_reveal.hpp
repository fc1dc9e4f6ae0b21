#pragma once
// A file manager for tests: keeps the files it was asked to show.

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/file_reveal.hpp"

namespace kelpmoor_test {

class FakeReveal final : public kelpmoor_lib::platform::FileReveal {
  public:
    void reveal_in_file_manager(const std::filesystem::path& path) override {
        std::lock_guard lock(mutex_);
        revealed_.push_back(path);
    }
    std::vector<std::filesystem::path> revealed() const {
        std::lock_guard lock(mutex_);
        return revealed_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> revealed_;
};

}  // namespace kelpmoor_test
