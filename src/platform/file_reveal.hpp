#pragma once
// Showing a finished file to the user in the file manager.

#include <filesystem>

namespace kelpmoor_lib::platform {

class FileReveal {
  public:
    virtual ~FileReveal() = default;

    // Shows path selected in the file manager, else its folder; a failure is only logged.
    // Blocks for at most a bus call's timeout: worker threads.
    virtual void reveal_in_file_manager(const std::filesystem::path& path) = 0;
};

}  // namespace kelpmoor_lib::platform
