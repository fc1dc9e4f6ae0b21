#pragma once
// Parts of the program that are opened when first used (dlopen), so that the start links only
// what the tray, the hotkeys and the first window need. A module file lies beside the program
// (the build tree) or in <prefix>/lib/tovrin; it takes the program's own functions (logging,
// files) from the program, which exports them, and is never closed.

#include <expected>
#include <filesystem>
#include <string>

namespace kelpmoor_lib::modules {

inline constexpr const char* kTextModule = "tovrin-ocr.so";
inline constexpr const char* kRecordingModule = "tovrin-recording.so";

// The running program's module file of that name: beside the executable when it is there,
// else in <executable's folder>/../lib/tovrin.
std::filesystem::path program_module(const char* name);

// The address of the C-linkage symbol in the module file (opened on the first call, kept
// open); the loader's error text when the file or the symbol is missing. Any thread.
std::expected<void*, std::string> module_symbol(const std::filesystem::path& file,
                                                const char* symbol);

// Build tag a module's factory is given: a module of another build refuses to make anything
// (an update replaces the program file only).
inline constexpr const char* kModuleBuild = KM_MODULE_BUILD;

}  // namespace kelpmoor_lib::modules
