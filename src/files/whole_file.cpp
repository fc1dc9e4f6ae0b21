#include "files/whole_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "files/exclusive_file.hpp"
#include "files/temp_files.hpp"

namespace kelpmoor_lib::files {
namespace fs = std::filesystem;

namespace {

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Random letters and digits from the kernel's generator; empty when it gave too few.
std::string random_letters(std::size_t count) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<uint8_t> raw(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::getrandom(raw.data() + got, count - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += static_cast<std::size_t>(n);
    }
    std::string out;
    for (const uint8_t b : raw) out += kAlphabet[b % (sizeof kAlphabet - 1)];
    return out;
}

// A replacement's temp file: the program's own kind (known until it is gone), or one of the
// name the caller chose.
struct Temp {
    std::unique_ptr<LiveTemp> own;
    CreatedFile named;
    CreatedFile& file() { return own ? own->file : named; }
};

IoResult<Temp> create_temp(const fs::path& folder, const ReplaceOptions& options) {
    if (!options.temp_name.empty()) {
        fs::path p = folder / options.temp_name;
        const int fd =
            open_retrying(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, options.new_mode);
        if (fd < 0) return std::unexpected(errno_code(errno));
        return Temp{nullptr, CreatedFile{std::move(p), UniqueFd(fd)}};
    }
    if (options.temp_prefix.empty()) {
        auto own = create_temp_file(folder, options.new_mode);
        if (!own) return std::unexpected(own.error());
        return Temp{std::move(*own), {}};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string letters = random_letters(16);
        if (letters.empty()) return std::unexpected(errno_code(errno ? errno : EIO));
        fs::path p = folder / (options.temp_prefix + letters);
        const int fd = open_retrying(
            p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.new_mode);
        if (fd >= 0) return Temp{nullptr, CreatedFile{std::move(p), UniqueFd(fd)}};
        if (errno != EEXIST) return std::unexpected(errno_code(errno));
    }
    return std::unexpected(errno_code(EEXIST));
}

// Gives the new file the mode of the file it replaces (a private 0600 file stays private).
IoResult<void> keep_mode(const fs::path& target, int fd) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return {};
    if (::fchmod(fd, old.st_mode & 07777) != 0) return std::unexpected(errno_code(errno));
    return {};
}

IoResult<void> fill(CreatedFile& file, std::span<const uint8_t> bytes) {
    if (auto r = write_all(file.fd.get(), bytes); !r) return r;
    // The data must be on disk before the rename makes it the target.
    if (::fsync(file.fd.get()) != 0) return std::unexpected(errno_code(errno));
    return file.fd.close();
}

// Makes the rename itself durable; the replacement has already happened, so a failure here
// is not reported.
void sync_folder(const fs::path& folder) {
    const int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Appends up to `wanted` bytes (fewer at the end of the file); answers how many arrived.
IoResult<std::size_t> read_some(int fd, std::vector<uint8_t>& bytes, std::size_t wanted) {
    uint8_t chunk[65536];
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, wanted - got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_code(errno));
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace

IoResult<std::vector<uint8_t>> read_file(const fs::path& path) { return read_file(path, {}); }

IoResult<std::vector<uint8_t>> read_file(const fs::path& path, const ReadLimits& limits) {
    // Non-blocking: opening a pipe would otherwise wait for a writer that may never come.
    UniqueFd fd(open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(errno_code(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno_code(errno));
    // A folder keeps its own error (EISDIR from the read below).
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::unexpected(limits.not_regular);
    const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
    uint64_t max_bytes = limits.max_bytes;
    if (sized && static_cast<uint64_t>(st.st_size) > max_bytes)
        return std::unexpected(limits.refused);
    std::vector<uint8_t> bytes;
    if (limits.head_limit) {
        if (auto head = read_some(fd.get(), bytes, limits.head_bytes); !head)
            return std::unexpected(head.error());
        max_bytes = std::min(max_bytes, limits.head_limit(bytes));
        if (max_bytes == 0 || (sized && static_cast<uint64_t>(st.st_size) > max_bytes))
            return std::unexpected(limits.refused);
    }
    if (sized) bytes.reserve(static_cast<std::size_t>(st.st_size));
    // One byte past the limit tells a file that is longer than its size said, or has none.
    const uint64_t room = std::min<uint64_t>(max_bytes, SIZE_MAX - 1) + 1;
    if (auto rest =
            read_some(fd.get(), bytes,
                      static_cast<std::size_t>(room - std::min<uint64_t>(room, bytes.size())));
        !rest)
        return std::unexpected(rest.error());
    if (bytes.size() > max_bytes) return std::unexpected(limits.refused);
    return bytes;
}

IoResult<void> replace_file(const fs::path& target, std::span<const uint8_t> bytes,
                            const ReplaceOptions& options) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    auto tmp = create_temp(folder, options);
    if (!tmp) return std::unexpected(tmp.error());
    const fs::path tmp_path = tmp->file().path;
    const auto failed = [&](std::error_code ec) -> IoResult<void> {
        ::unlink(tmp_path.c_str());
        return std::unexpected(ec);
    };
    if (auto r = keep_mode(target, tmp->file().fd.get()); !r) return failed(r.error());
    if (auto r = fill(tmp->file(), bytes); !r) return failed(r.error());
    if (options.before_rename) options.before_rename();
    if (std::rename(tmp_path.c_str(), target.c_str()) != 0) return failed(errno_code(errno));
    sync_folder(folder);
    return {};
}

}  // namespace kelpmoor_lib::files
