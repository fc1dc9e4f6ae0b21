#include "files/exclusive_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/file_names.hpp"

namespace kelpmoor_lib::files {
namespace fs = std::filesystem;

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

IoResult<void> UniqueFd::close() {
    int fd = release();
    // Linux frees the descriptor even when close fails (EINTR included): never retry.
    if (fd >= 0 && ::close(fd) != 0) return std::unexpected(errno_code(errno));
    return {};
}

IoResult<UniqueFd> create_exclusive(const fs::path& path) {
    int fd;
    do {
        // 0666 before the umask: the same mode as any file the user's programs create.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(errno_code(errno));
    return UniqueFd(fd);
}

IoResult<void> write_all(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_code(errno));
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return {};
}

namespace {

// Tries take on folder/name, "… 2.ext", "… 3.ext", … until one is free (take answers EEXIST
// for a taken one); the path taken, or the first other error.
template <class Take>
IoResult<fs::path> first_free_name(const fs::path& folder, std::string_view name, Take take) {
    fs::path candidate = folder / name;
    const SplitName split = split_name(name);
    for (uint32_t n = 2;; ++n) {
        auto taken = take(candidate);
        if (taken) return candidate;
        if (taken.error() != std::errc::file_exists) return std::unexpected(taken.error());
        if (n == UINT32_MAX) break;
        candidate = folder / numbered_name(split, n);
    }
    return std::unexpected(errno_code(EEXIST));
}

// Moves from to to unless something is there. A file system without renameat2's
// RENAME_NOREPLACE gets a hard link and the unlink of the old name instead.
IoResult<void> move_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(errno_code(errno));
    if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(errno_code(errno));
    ::unlink(from.c_str());
    return {};
}

}  // namespace

IoResult<CreatedFile> create_unique_file(const fs::path& folder, std::string_view name) {
    UniqueFd fd;
    auto path = first_free_name(folder, name, [&](const fs::path& candidate) -> IoResult<void> {
        auto created = create_exclusive(candidate);
        if (!created) return std::unexpected(created.error());
        fd = std::move(*created);
        return {};
    });
    if (!path) return std::unexpected(path.error());
    return CreatedFile{std::move(*path), std::move(fd)};
}

IoResult<fs::path> move_to_unique_name(const fs::path& from, const fs::path& folder,
                                       std::string_view name) {
    return first_free_name(
        folder, name, [&](const fs::path& candidate) { return move_no_replace(from, candidate); });
}

}  // namespace kelpmoor_lib::files
