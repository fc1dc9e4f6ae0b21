#pragma once
// Whole-file reads and atomic whole-file replacement, for every file the program rewrites
// (settings, save-as, the autostart entry, the tray icon).

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/io_result.hpp"

namespace kelpmoor_lib::files {

// The file's bytes, read until its end (EINTR retried, short reads continued), or the OS error
// of open or read: a folder gives EISDIR, a file without read permission EACCES. What is neither
// a regular file nor a folder (a pipe, a socket, a device) is refused unread with
// ReadLimits::not_regular, without waiting for a writer. Any thread.
IoResult<std::vector<uint8_t>> read_file(const std::filesystem::path& path);

struct ReadLimits {
    // A file longer than this is refused, before any of it is read when its size is known (a
    // regular file), else as soon as more has arrived.
    uint64_t max_bytes = UINT64_MAX;
    // When head_limit is set it sees the first head_bytes (all of a shorter file) before the
    // rest is read and answers the most bytes a file with that head may have (max_bytes still
    // holds); 0 refuses the file. A longer regular file is refused before the rest is read.
    std::size_t head_bytes = 0;
    std::function<uint64_t(std::span<const uint8_t>)> head_limit;
    // The error a refused file gives.
    std::error_code refused = errno_code(EFBIG);
    // The error of a path that is no regular file (a pipe would block the reader for good).
    std::error_code not_regular = errno_code(EINVAL);
};

// read_file within the limits: the bytes, `refused`, or the OS error of open or read.
IoResult<std::vector<uint8_t>> read_file(const std::filesystem::path& path,
                                         const ReadLimits& limits);

struct ReplaceOptions {
    // The temp file's name in the target's folder. Empty: a fresh unique name, created
    // exclusively. A fixed name is created or truncated, so a leftover of a cut run is reused.
    std::string temp_name;
    // With no temp_name: the temp file is temp_prefix followed by random letters, created
    // exclusively and never through a link, so nobody who may write the folder can guess the
    // name ahead of us or point it elsewhere.
    std::string temp_prefix;
    // The mode of a target that does not exist yet (the umask applies); an existing regular
    // target keeps its own mode.
    mode_t new_mode = 0666;
    // Runs when the temp file is complete and synced, just before the rename (tests cut there).
    std::function<void()> before_rename;
};

// Replaces (or creates) target with bytes atomically: a temp file in target's folder is
// written, fsynced, renamed over target, and the folder fsynced, so target holds either its
// old or its new content. When the old mode cannot be given to the new file, target is left
// as it is. The folder is not created. On any failure the temp file is removed. Any thread.
IoResult<void> replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                            const ReplaceOptions& options = {});

}  // namespace kelpmoor_lib::files
