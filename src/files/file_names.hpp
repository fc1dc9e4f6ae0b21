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

}  // namespace kelpmoor_lib::files
