#include "files/exclusive_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

IoResult<CreatedFile> create_unique_file(const fs::path& folder, std::string_view name) {
    fs::path plain = folder / name;
    auto fd = create_exclusive(plain);
    if (fd) return CreatedFile{std::move(plain), std::move(*fd)};
    if (fd.error() != std::errc::file_exists) return std::unexpected(fd.error());

    SplitName split = split_name(name);
    for (uint32_t n = 2;; ++n) {
        fs::path candidate = folder / numbered_name(split, n);
        fd = create_exclusive(candidate);
        if (fd) return CreatedFile{std::move(candidate), std::move(*fd)};
        if (fd.error() != std::errc::file_exists) return std::unexpected(fd.error());
        if (n == UINT32_MAX) break;
    }
    return std::unexpected(errno_code(EEXIST));
}

}  // namespace kelpmoor_lib::files
