/*
 * Stores images and reserves files for recordings. An image is written to a temp file, closed, and
 * then moved to the first free timestamped name. A recording instead gets its final name at once
 * and is handed out open, together with the device and inode that remove_reserved_file compares
 * before it deletes anything.
 */
#include "files/save_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/exclusive_file.hpp"
#include "files/file_names.hpp"
#include "files/temp_files.hpp"
#include "files/whole_file.hpp"

namespace kelpmoor_lib::files {
namespace fs = std::filesystem;

namespace {

IoResult<void> create_folder(const fs::path& folder) {
    std::error_code ec;
    // A folder that already exists is no error here, so each save can call this.
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec);
    return {};
}

void remove_quietly(const fs::path& path) { ::unlink(path.c_str()); }

IoResult<void> fill(CreatedFile& file, std::span<const uint8_t> bytes) {
    if (auto r = write_all(file.fd.get(), bytes); !r) return r;
    // Closed explicitly because a write error may surface only now; after a failed write the
    // descriptor is left to UniqueFd's destructor.
    return file.fd.close();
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
    auto tmp = create_temp_file(folder);
    if (!tmp) return std::unexpected(tmp.error());
    // A reference into the guard, so tmp must outlive the move. That also keeps the temp name
    // known to close_temp_files until the final name exists.
    const fs::path& tmp_path = (*tmp)->file.path;
    if (auto r = fill((*tmp)->file, bytes); !r) {
        remove_quietly(tmp_path);  // ours, and incomplete
        return std::unexpected(r.error());
    }
    auto path = move_to_unique_name(tmp_path, folder, timestamped_name(local, ext));
    // After a successful move the temp name is gone; only a failed one leaves a file to remove.
    if (!path) remove_quietly(tmp_path);
    return path;
}

IoResult<void> save_image_as(const fs::path& target, std::span<const uint8_t> bytes) {
    return replace_file(target, bytes);
}

IoResult<ReservedFile> recording_file_path(const fs::path& folder) {
    return recording_file_path(folder, local_now());
}

IoResult<ReservedFile> recording_file_path(const fs::path& folder, const std::tm& local) {
    if (auto r = create_folder(folder); !r) return std::unexpected(r.error());
    auto file = create_unique_file(folder, timestamped_name(local, "mp4"));
    if (!file) return std::unexpected(file.error());
    struct stat st {};
    // Asks the descriptor, not the path, so the identity is that of the file just created even if
    // the path has changed hands.
    if (::fstat(file->fd.get(), &st) != 0) {
        // Saved first, because the unlink may overwrite errno.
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
    // lstat does not follow links, so a link placed at path is compared by its own inode and
    // stays. The device counts too, as inode numbers are unique only within one file system.
    if (::lstat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == identity.device &&
        static_cast<uint64_t>(st.st_ino) == identity.inode)
        remove_quietly(path);
}

}  // namespace kelpmoor_lib::files
