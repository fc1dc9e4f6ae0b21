/*
 * Stores each managed object under its type behind a shared mutex, and ends the process with a
 * logged message when a type is registered twice or looked up without being registered.
 */
#include "shell/state_registry.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "logging/log.hpp"

namespace kelpmoor_lib::shell {
namespace {

[[noreturn]] void programming_error(const std::string& message) {
    KM_LOG_ERROR("kelpmoor_lib::shell", "{}", message);
    logging::flush();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace

std::string type_path(std::type_index type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void StateRegistry::insert(std::type_index type, std::shared_ptr<void> value) {
    std::unique_lock lock(mutex_);
    if (!values_.emplace(type, std::move(value)).second) {
        // Released first, so building and logging the message does not hold up other threads.
        lock.unlock();
        programming_error("state managed twice: " + type_path(type));
    }
}

void* StateRegistry::find(std::type_index type) const {
    {
        std::shared_lock lock(mutex_);
        // The pointer outlives the lock because no method erases or replaces an entry.
        if (auto it = values_.find(type); it != values_.end()) return it->second.get();
    }
    programming_error("state not managed: " + type_path(type));
}

}  // namespace kelpmoor_lib::shell
