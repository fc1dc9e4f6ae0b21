#pragma once
// Creating files that did not exist: O_CREAT|O_EXCL, so an existing file (or link) is never
// opened, truncated or replaced, whatever raced with us.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "files/io_result.hpp"

namespace kelpmoor_lib::files {

// An owned file descriptor; closed on destruction (errors there are lost, so writers call
// close() themselves).
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    int release() noexcept;
    // Closes now and reports the error of close(2) (a late write error on some file systems).
    IoResult<void> close();

  private:
    int fd_ = -1;
};

// Opens path for writing only if nothing exists there; EEXIST when something does.
IoResult<UniqueFd> create_exclusive(const std::filesystem::path& path);

// Writes every byte, retrying short writes and EINTR.
IoResult<void> write_all(int fd, std::span<const uint8_t> bytes);

struct CreatedFile {
    std::filesystem::path path;
    UniqueFd fd;
};

// Creates the first free one of folder/name, "… 2.ext", "… 3.ext", … exclusively: a name
// taken between looking and creating is skipped, never overwritten. EEXIST when all are taken.
IoResult<CreatedFile> create_unique_file(const std::filesystem::path& folder,
                                         std::string_view name);

// Moves the file from to the first free one of folder/name, "… 2.ext", … without ever
// replacing what is there (from must lie in folder's file system); the name it got.
IoResult<std::filesystem::path> move_to_unique_name(const std::filesystem::path& from,
                                                    const std::filesystem::path& folder,
                                                    std::string_view name);

}  // namespace kelpmoor_lib::files
