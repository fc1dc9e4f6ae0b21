#pragma once
// File paths that the setup step opens as shots. Nothing adds to the list in this program.

#include <filesystem>
#include <mutex>
#include <vector>

namespace kelpmoor_lib {

class PendingFiles {
  public:
    // Takes the whole list out, leaving it empty.
    std::vector<std::filesystem::path> take_all() {
        std::lock_guard lock(mutex_);
        return std::exchange(paths_, {});
    }

  private:
    std::mutex mutex_;
    std::vector<std::filesystem::path> paths_;
};

}  // namespace kelpmoor_lib
