#include "files/file_names.hpp"

#include <fmt/format.h>

#include <chrono>

namespace kelpmoor_lib::files {
namespace fs = std::filesystem;

namespace {

bool taken(const fs::path& p) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(p, ec);
    return !ec && status.type() != fs::file_type::not_found;
}

}  // namespace

std::tm local_now() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string timestamped_name(const std::tm& local, std::string_view ext) {
    return fmt::format("Tovrin {:04}-{:02}-{:02} um {:02}.{:02}.{:02}.{}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                       ext);
}

SplitName split_name(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string numbered_name(const SplitName& name, uint32_t n) {
    return fmt::format("{} {}.{}", name.stem, n, name.ext);
}

Candidate numbered_path(const fs::path& folder, const SplitName& name, uint32_t n) {
    fs::path p = folder / numbered_name(name, n);
    bool exists = taken(p);
    return {std::move(p), exists};
}

fs::path unique_path(const fs::path& folder, std::string_view name) {
    fs::path plain = folder / name;
    if (!taken(plain)) return plain;
    SplitName split = split_name(name);
    for (uint32_t n = 2;; ++n) {
        Candidate c = numbered_path(folder, split, n);
        if (!c.exists) return c.path;
        if (n == UINT32_MAX) break;
    }
    return plain;
}

}  // namespace kelpmoor_lib::files
