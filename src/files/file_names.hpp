#pragma once
// Names of saved captures and recordings: "Tovrin {date} um {time}.{ext}", numbered
// "{stem} {n}.{ext}" from 2 on when a name is taken.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelpmoor_lib::files {

// One reading of the local clock, broken down.
std::tm local_now();

// "Tovrin 2026-03-03 um 09.05.07.png" for that local time and extension "png".
std::string timestamped_name(const std::tm& local, std::string_view ext);

// A file name split at its last dot; without a dot the whole name is the stem.
struct SplitName {
    std::string stem;
    std::string ext;
};
SplitName split_name(std::string_view name);

// "{stem} {n}.{ext}".
std::string numbered_name(const SplitName& name, uint32_t n);

struct Candidate {
    std::filesystem::path path;
    bool exists = false;
};

// folder / "{stem} {n}.{ext}" and whether something (even a dangling link) is there; a path
// whose metadata cannot be read counts as free.
Candidate numbered_path(const std::filesystem::path& folder, const SplitName& name, uint32_t n);

// The first free path of folder/name, "… 2.ext", "… 3.ext", …. Only a guess: another writer
// may take it before it is used, so files are made with create_unique_file instead.
std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view name);

}  // namespace kelpmoor_lib::files
