/*
 * Gives each target its own logger while all of them write through one distributing sink. A logger
 * therefore reaches outputs added after it was made, and records logged before init() go only to
 * sinks already added. The registry's mutex guards the map of loggers; the shared sink does its
 * own locking.
 */
#include "logging/log.hpp"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace kelpmoor_lib::logging {
namespace {

constexpr std::size_t kMaxFileBytes = 40'000;
// Counts the rotated files beside the current one: three files of 40,000 bytes, so about 120,000
// bytes on disk at most.
constexpr std::size_t kKeptFiles = 2;

struct Registry {
    std::mutex mutex;
    // The transparent comparison lets get() search by string_view without building a string.
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
    std::shared_ptr<spdlog::sinks::dist_sink_mt> fan_out =
        std::make_shared<spdlog::sinks::dist_sink_mt>();
};

// Never destroyed: detached threads may still log while static destructors run.
Registry& registry() {
    static auto* r = new Registry();
    return *r;
}

}  // namespace

std::shared_ptr<spdlog::logger> get(std::string_view target) {
    auto& r = registry();
    // Held across search and insertion, so two threads asking for a new target get the same
    // logger.
    std::lock_guard lock(r.mutex);
    if (auto it = r.loggers.find(target); it != r.loggers.end()) return it->second;
    auto logger = std::make_shared<spdlog::logger>(std::string(target), r.fan_out);
    logger->set_level(spdlog::level::info);
    logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] [%s:%#] %v");
    // Logging must never throw into its caller.
    logger->set_error_handler([](const std::string&) {});
    // Warnings and errors reach the file at once: they matter most after a crash.
    logger->flush_on(spdlog::level::warn);
    r.loggers.emplace(std::string(target), logger);
    return logger;
}

namespace {
bool add_outputs(const std::filesystem::path& log_dir) {
    // Added before the file is tried, so standard output remains when the file fails.
    add_sink(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    std::error_code ec;
    // The error is not looked at: if the folder is missing, opening the file below throws and
    // gives the false result.
    std::filesystem::create_directories(log_dir, ec);
    try {
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            (log_dir / "tovrin.log").string(), kMaxFileBytes, kKeptFiles);
        add_sink(file);
        return true;
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
}
}  // namespace

bool init(const std::filesystem::path& log_dir) {
    static std::once_flag once;
    bool file_ok = false;
    // A later call skips this and returns false, whatever the first one achieved.
    std::call_once(once, [&] { file_ok = add_outputs(log_dir); });
    return file_ok;
}

void add_sink(const spdlog::sink_ptr& sink) { registry().fan_out->add_sink(sink); }

void remove_sink(const spdlog::sink_ptr& sink) { registry().fan_out->remove_sink(sink); }

void flush() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [name, logger] : r.loggers) logger->flush();
    // Reaches the outputs even when no logger has been made yet.
    r.fan_out->flush();
}

}  // namespace kelpmoor_lib::logging
