#include "modules/module_file.hpp"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <span>
#include <string_view>
#include <system_error>

#include "files/exclusive_file.hpp"
#include "logging/log.hpp"

// The module files inside the program, each from start to end: defined by the object the build
// assembles into the program; absent (null) in anything else that links this library.
extern "C" {
extern const char km_module_ocr_start __attribute__((weak));
extern const char km_module_ocr_end __attribute__((weak));
extern const char km_module_recording_start __attribute__((weak));
extern const char km_module_recording_end __attribute__((weak));
extern const char km_module_net_start __attribute__((weak));
extern const char km_module_net_end __attribute__((weak));
}

namespace kelpmoor_lib::modules {
namespace {

struct Embedded {
    std::string_view name;
    const char* start;
    const char* end;
};

// The bytes of the module file of that name inside the program; empty when it has none.
std::span<const char> embedded(std::string_view name) {
    const Embedded all[] = {
        {kTextModule, &km_module_ocr_start, &km_module_ocr_end},
        {kRecordingModule, &km_module_recording_start, &km_module_recording_end},
        {kNetModule, &km_module_net_start, &km_module_net_end},
    };
    for (const auto& module : all)
        if (module.name == name && module.start != nullptr && module.end > module.start)
            return {module.start, module.end};
    return {};
}

// Read once: after an update has replaced the program file the link names it as deleted.
const std::filesystem::path& executable() {
    static const std::filesystem::path path = [] {
        std::error_code ec;
        auto target = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path("/proc/self/exe") : target;
    }();
    return path;
}

std::string system_error_text(const std::string& what) {
    return what + ": " + std::system_category().message(errno);
}

void* open_file(const std::filesystem::path& file, std::string& error) {
    // RTLD_NOW: a module that misses one of the program's functions fails here, not later on a
    // worker.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        error = text ? std::string(text) : file.string();
    }
    return handle;
}

// The loader opens a file only, so the bytes go into an anonymous one first, opened under its
// descriptor's name. The loader knows a module by that name: were the descriptor closed, the
// next module's memory file would get the same number and the loader would hand back the
// module it already holds under it. So the descriptor stays open as long as the module, which
// is never closed.
void* open_embedded(const std::filesystem::path& file, std::span<const char> bytes,
                    std::string& error) {
    const auto name = file.stem().string();
    files::UniqueFd fd(memfd_create(name.c_str(), MFD_CLOEXEC));
    if (fd.get() < 0) {
        error = system_error_text(file.string());
        return nullptr;
    }
    while (!bytes.empty()) {
        const auto written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = system_error_text(file.string());
            return nullptr;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    void* handle = open_file("/proc/self/fd/" + std::to_string(fd.get()), error);
    if (handle != nullptr) (void)fd.release();
    return handle;
}

}  // namespace

void log_module_failure(const std::string& text) {
    KM_LOG_ERROR("kelpmoor_lib::modules", "{}", text);
}

std::string module_failure_text(const std::filesystem::path& file) {
    return "Programmteil " + file.filename().string() + " konnte nicht geladen werden";
}

std::filesystem::path program_module(const char* name) {
    if (!embedded(name).empty()) return executable() / name;
    return executable().parent_path() / name;
}

std::expected<void*, std::string> module_symbol(const std::filesystem::path& file,
                                                const char* symbol) {
    // One handle per module, never closed: the memory file is written once.
    static std::mutex mutex;
    static std::map<std::filesystem::path, void*> opened;
    void* handle = nullptr;
    {
        const std::scoped_lock lock(mutex);
        auto& known = opened[file];
        if (known == nullptr) {
            std::string error;
            const auto bytes = file.parent_path() == executable()
                                   ? embedded(file.filename().string())
                                   : std::span<const char>{};
            known = bytes.empty() ? open_file(file, error) : open_embedded(file, bytes, error);
            if (known == nullptr) {
                opened.erase(file);
                return std::unexpected(error);
            }
        }
        handle = known;
    }
    dlerror();
    void* address = dlsym(handle, symbol);
    if (address == nullptr) {
        const char* error = dlerror();
        return std::unexpected(error ? std::string(error) : std::string(symbol));
    }
    return address;
}

}  // namespace kelpmoor_lib::modules
