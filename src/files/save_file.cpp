#include "files/save_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "files/exclusive_file.hpp"
#include "files/file_names.hpp"

namespace kelpmoor_lib::files {
namespace fs = std::filesystem;

namespace {

IoResult<void> create_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec);
    return {};
}

void remove_quietly(const fs::path& path) { ::unlink(path.c_str()); }

// A temp file beside the target: short (the target's name may already be near NAME_MAX) and
// unique within the process and across processes.
IoResult<CreatedFile> create_temp_beside(const fs::path& folder) {
    static std::atomic<uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = folder / fmt::format(".tovrin-{}-{}.tmp", ::getpid(), counter++);
        auto fd = create_exclusive(p);
        if (fd) return CreatedFile{std::move(p), std::move(*fd)};
        if (fd.error() != std::errc::file_exists) return std::unexpected(fd.error());
    }
    return std::unexpected(errno_code(EEXIST));
}

IoResult<void> fill(CreatedFile& file, std::span<const uint8_t> bytes, bool sync) {
    if (auto r = write_all(file.fd.get(), bytes); !r) return r;
    if (sync && ::fsync(file.fd.get()) != 0) return std::unexpected(errno_code(errno));
    return file.fd.close();
}

// Makes the rename itself durable; the replacement has already happened, so a failure here
// is not reported.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

IoResult<fs::path> save_image_file(const fs::path& folder, std::span<const uint8_t> bytes,
                                   std::string_view ext) {
    return save_image_file(folder, bytes, ext, local_now());
}

IoResult<fs::path> save_image_file(const fs::path& folder, std::span<const uint8_t> bytes,
                                   std::string_view ext, const std::tm& local) {
    if (auto r = create_folder(folder); !r) return std::unexpected(r.error());
    // Written under a temporary name and moved to its own only when complete: a program cut
    // in the middle never leaves a truncated image under a real name.
    auto tmp = create_temp_beside(folder);
    if (!tmp) return std::unexpected(tmp.error());
    if (auto r = fill(*tmp, bytes, false); !r) {
        remove_quietly(tmp->path);  // ours, and incomplete
        return std::unexpected(r.error());
    }
    auto path = move_to_unique_name(tmp->path, folder, timestamped_name(local, ext));
    if (!path) remove_quietly(tmp->path);
    return path;
}

IoResult<void> save_image_as(const fs::path& target, std::span<const uint8_t> bytes) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    auto tmp = create_temp_beside(folder);
    if (!tmp) return std::unexpected(tmp.error());

    fs::path tmp_path = tmp->path;
    // Keep the permissions of a file being replaced (a private 0600 file stays private): when
    // they cannot be kept, the file is not replaced at all.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(tmp->fd.get(), old.st_mode & 07777) != 0) {
        std::error_code ec = errno_code(errno);
        remove_quietly(tmp_path);
        return std::unexpected(ec);
    }

    if (auto r = fill(*tmp, bytes, true); !r) {
        remove_quietly(tmp_path);
        return r;
    }
    if (std::rename(tmp_path.c_str(), target.c_str()) != 0) {
        std::error_code ec = errno_code(errno);
        remove_quietly(tmp_path);
        return std::unexpected(ec);
    }
    sync_folder(folder);
    return {};
}

IoResult<ReservedFile> recording_file_path(const fs::path& folder) {
    return recording_file_path(folder, local_now());
}

IoResult<ReservedFile> recording_file_path(const fs::path& folder, const std::tm& local) {
    if (auto r = create_folder(folder); !r) return std::unexpected(r.error());
    auto file = create_unique_file(folder, timestamped_name(local, "mp4"));
    if (!file) return std::unexpected(file.error());
    struct stat st {};
    if (::fstat(file->fd.get(), &st) != 0) {
        const int err = errno;
        remove_quietly(file->path);
        return std::unexpected(errno_code(err));
    }
    return ReservedFile{std::move(file->path),
                        std::move(file->fd),
                        {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}};
}

void remove_reserved_file(const fs::path& path, const FileIdentity& identity) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == identity.device &&
        static_cast<uint64_t>(st.st_ino) == identity.inode)
        remove_quietly(path);
}

}  // namespace kelpmoor_lib::files
