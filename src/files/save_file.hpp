#pragma once
// Writing captures and reserving recording files. No save here ever overwrites or deletes a
// file it did not create: new files are created exclusively, save-as replaces its target only
// by renaming a finished temp file over it.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string_view>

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

// Replaces (or creates) target with bytes atomically: a temp file in target's folder is
// written, synced and renamed over it, so target holds either its old or its new content. The
// folder is not created. On failure the temp file is removed. Any thread.
IoResult<void> save_image_as(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// Creates folder (with parents) and reserves a new, empty "Tovrin {date} um {time}.mp4" in it,
// so two recordings never share a file. The recorder opens the answered path for writing.
IoResult<std::filesystem::path> recording_file_path(const std::filesystem::path& folder);
IoResult<std::filesystem::path> recording_file_path(const std::filesystem::path& folder,
                                                    const std::tm& local);

// Removes a reserved recording file that was never written (still empty); anything else stays.
void discard_reserved_file(const std::filesystem::path& path);

}  // namespace kelpmoor_lib::files
