#pragma once
// Logging: one spdlog logger per target ("kelpmoor_lib::actions", ...), all writing into one
// shared fan-out sink so outputs can be added once (at start, or by a test) for every target.

#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <string_view>

namespace kelpmoor_lib::logging {

// The logger of a target, created on first use at level info. Any thread.
std::shared_ptr<spdlog::logger> get(std::string_view target);

// Adds standard output and a size-limited file (40,000 bytes, rotated) in log_dir. Creating
// the folder or file may fail; then only standard output is used and false is returned.
// Only the first call adds outputs.
bool init(const std::filesystem::path& log_dir);

// Adds or removes an output for every target (tests use a recording sink). Any thread.
void add_sink(const spdlog::sink_ptr& sink);
void remove_sink(const spdlog::sink_ptr& sink);

// Flushes every output; called on the quit path.
void flush();

}  // namespace kelpmoor_lib::logging

// Records carry the target, the level and the source file and line.
#define KM_LOG_ERROR(target, ...) \
    SPDLOG_LOGGER_CALL(::kelpmoor_lib::logging::get(target), spdlog::level::err, __VA_ARGS__)
#define KM_LOG_WARN(target, ...) \
    SPDLOG_LOGGER_CALL(::kelpmoor_lib::logging::get(target), spdlog::level::warn, __VA_ARGS__)
#define KM_LOG_INFO(target, ...) \
    SPDLOG_LOGGER_CALL(::kelpmoor_lib::logging::get(target), spdlog::level::info, __VA_ARGS__)
