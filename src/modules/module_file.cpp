#include "modules/module_file.hpp"

#include <dlfcn.h>

#include <system_error>

namespace kelpmoor_lib::modules {

std::filesystem::path program_module(const char* name) {
    std::error_code ec;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return std::filesystem::path("/usr/lib/tovrin") / name;
    if (auto beside = folder / name; std::filesystem::exists(beside, ec)) return beside;
    return folder.parent_path() / "lib" / "tovrin" / name;
}

std::expected<void*, std::string> module_symbol(const std::filesystem::path& file,
                                                const char* symbol) {
    // RTLD_NOW: a module that misses one of the program's functions fails here, not later on a
    // worker. The loader counts references; the handle is never closed.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        return std::unexpected(error ? std::string(error) : file.string());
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
