#pragma once
// Parts of the program that are opened when first used (dlopen), so that the start links only
// what the tray, the hotkeys and the first window need. The program carries its module files
// inside itself (an update replaces the program file only, so they are always of its build);
// a program without them (a test linking this library) opens the file beside it. A module
// takes the program's own functions (logging, files) from the program, which exports them,
// and is never closed.

#include <expected>
#include <filesystem>
#include <string>

namespace kelpmoor_lib::modules {

inline constexpr const char* kTextModule = "tovrin-ocr.so";
inline constexpr const char* kRecordingModule = "tovrin-recording.so";
inline constexpr const char* kNetModule = "tovrin-net.so";

// The running program's module of that name: the one inside the program file when it carries
// it (named as a path below the program's own path, which is no file), else the file beside
// the executable.
std::filesystem::path program_module(const char* name);

// The address of the C-linkage symbol in the module (opened on the first call, kept open); the
// loader's error text when the module or the symbol is missing. Any thread.
std::expected<void*, std::string> module_symbol(const std::filesystem::path& file,
                                                const char* symbol);

// Logs why what a module makes cannot be had (the loader's text, say). Any thread.
void log_module_failure(const std::string& text);

// What the user is told when a module cannot be had (the loader's text goes to the log only).
std::string module_failure_text(const std::filesystem::path& file);

// Build tag a module's factory is given: a module of another build refuses to make anything.
inline constexpr const char* kModuleBuild = KM_MODULE_BUILD;

}  // namespace kelpmoor_lib::modules
