#pragma once
// Writing captures and reserving recording files. No save here ever overwrites or deletes a
// file it did not create: new files are created exclusively, save-as replaces its target only
// by renaming a finished temp file over it.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string_view>

#include "files/exclusive_file.hpp"
#include "files/io_result.hpp"

namespace kelpmoor_lib::files {

// Creates folder (with parents), then a new file "Tovrin {date} um {time}.{ext}" (numbered when
// taken, also when taken a moment ago by another writer) holding bytes. Answers its path or the
// OS error; a file that could not be written completely is removed again. Any thread.
IoResult<std::filesystem::path> save_image_file(const std::filesystem::path& folder,
                                                std::span<const uint8_t> bytes,
                                                std::string_view ext);
// The same with the clock reading given (tests).
IoResult<std::filesystem::path> save_image_file(const std::filesystem::path& folder,
                                                std::span<const uint8_t> bytes,
                                                std::string_view ext, const std::tm& local);

// Replaces (or creates) target with bytes through replace_file: target holds either its old
// or its new content and keeps its mode; the folder is not created. Any thread.
IoResult<void> save_image_as(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// Which file a path named when it was made, so that only that file is ever removed again.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

struct ReservedFile {
    std::filesystem::path path;
    UniqueFd fd;  // open for writing: the recorder writes through it, never reopening the path
    FileIdentity identity;
};

// Creates folder (with parents) and reserves a new, empty "Tovrin {date} um {time}.mp4" in it
// exclusively, so two recordings never share a file.
IoResult<ReservedFile> recording_file_path(const std::filesystem::path& folder);
IoResult<ReservedFile> recording_file_path(const std::filesystem::path& folder,
                                           const std::tm& local);

// Removes path while it still names the file of identity, whatever was written into it; a file
// another writer put there since stays.
void remove_reserved_file(const std::filesystem::path& path, const FileIdentity& identity);

}  // namespace kelpmoor_lib::files
