/*
 * Turns a clock reading into the name of a saved file, and splits a name so that a number fits
 * before its extension.
 */
#include "files/file_names.hpp"

#include <fmt/format.h>

#include <chrono>

namespace kelpmoor_lib::files {

std::tm local_now() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string timestamped_name(const std::tm& local, std::string_view ext) {
    // tm_year counts from 1900 and tm_mon from 0: 126 and 2 print as 2026-03.
    return fmt::format("Tovrin {:04}-{:02}-{:02} um {:02}.{:02}.{:02}.{}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                       ext);
}

SplitName split_name(std::string_view name) {
    // "a.b.png" gives "a.b" and "png"; numbered_name puts the dropped dot back.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string numbered_name(const SplitName& name, uint32_t n) {
    return fmt::format("{} {}.{}", name.stem, n, name.ext);
}

}  // namespace kelpmoor_lib::files
