#include "files/temp_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kelpmoor_lib::files {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".tovrin-";
constexpr std::string_view kSuffix = ".tmp";

struct Live {
    std::mutex mutex;
    bool closed = false;
    std::set<fs::path> paths;
};

// Never destroyed: a write cut off at quit may still end while the process exits.
Live& live() {
    static auto* l = new Live();
    return *l;
}

// The process id in ".tovrin-<pid>-<n>.tmp"; none for any other name.
std::optional<pid_t> owner_of(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return std::nullopt;
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
    if (ec != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
    for (const char c : name.substr(dash + 1))
        if (c < '0' || c > '9') return std::nullopt;
    return pid;
}

bool runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

LiveTemp::~LiveTemp() {
    auto& l = live();
    std::lock_guard lock(l.mutex);
    l.paths.erase(file.path);
}

IoResult<std::unique_ptr<LiveTemp>> create_temp_file(const fs::path& folder, mode_t mode) {
    // Short (the target's name may already be near NAME_MAX) and unique within the process
    // and across processes.
    static std::atomic<uint64_t> counter{0};
    auto& l = live();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = folder / fmt::format("{}{}-{}{}", kPrefix, ::getpid(), counter++, kSuffix);
        // Registered before it exists, so the quit's sweep cannot miss it.
        {
            std::lock_guard lock(l.mutex);
            if (l.closed) return std::unexpected(errno_code(ECANCELED));
            l.paths.insert(p);
        }
        int fd;
        do {
            fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0)
            return std::unique_ptr<LiveTemp>(new LiveTemp(CreatedFile{std::move(p), UniqueFd(fd)}));
        const int err = errno;
        {
            std::lock_guard lock(l.mutex);
            l.paths.erase(p);
        }
        if (err != EEXIST) return std::unexpected(errno_code(err));
    }
    return std::unexpected(errno_code(EEXIST));
}

std::size_t close_temp_files() {
    auto& l = live();
    std::lock_guard lock(l.mutex);
    l.closed = true;
    std::size_t removed = 0;
    for (const auto& p : l.paths)
        if (::unlink(p.c_str()) == 0) ++removed;
    return removed;
}

std::size_t remove_dead_temp_files(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    std::size_t removed = 0;
    const pid_t self = ::getpid();
    for (const auto& entry : it) {
        const auto pid = owner_of(entry.path().filename().native());
        if (!pid || (*pid != self && runs(*pid))) continue;
        {
            auto& l = live();
            std::lock_guard lock(l.mutex);
            if (l.paths.contains(entry.path())) continue;  // one of ours being written
        }
        // unlink removes a link itself, never what it points to, and no folder.
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace kelpmoor_lib::files
