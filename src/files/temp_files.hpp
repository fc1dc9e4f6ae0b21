#pragma once
// The program's own temp files, ".tovrin-<pid>-<n>.tmp" beside the file they become: each is
// known while it lives, so that quitting leaves none behind, and the leftovers of a process
// that was killed are removed at the next start.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>

#include "files/exclusive_file.hpp"
#include "files/io_result.hpp"

namespace kelpmoor_lib::files {

// A temp file in folder, created exclusively (a name that exists, a link too, is skipped) with
// mode before the umask; known as live until the returned guard is gone. ECANCELED once
// close_temp_files ran. Any thread.
class LiveTemp {
  public:
    LiveTemp(const LiveTemp&) = delete;
    LiveTemp& operator=(const LiveTemp&) = delete;
    ~LiveTemp();

    CreatedFile file;

  private:
    friend IoResult<std::unique_ptr<LiveTemp>> create_temp_file(const std::filesystem::path&,
                                                                mode_t);
    explicit LiveTemp(CreatedFile created) : file(std::move(created)) {}
};
IoResult<std::unique_ptr<LiveTemp>> create_temp_file(const std::filesystem::path& folder,
                                                     mode_t mode = 0666);

// The quit's last step: no temp file is created from now on and every live one is removed
// (a write still running then fails, and its final name never appears). How many were.
std::size_t close_temp_files();

// Removes folder's temp files of processes that no longer run (and this process's from before
// it ran under the same id); how many. Any thread.
std::size_t remove_dead_temp_files(const std::filesystem::path& folder);

}  // namespace kelpmoor_lib::files
