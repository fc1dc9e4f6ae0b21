#pragma once
// The one guard around every C callback's body (GTK signals, WebKit handlers, idle sources):
// an escaping exception becomes one log record "{where}: {what}", nothing reaches the C caller.

#include <exception>
#include <string_view>

#include "logging/log.hpp"

namespace kelpmoor_lib::shell {

template <class F>
void guard(const char* where, F&& fn, std::string_view target = "kelpmoor_lib::shell",
           spdlog::level::level_enum level = spdlog::level::err) noexcept {
    try {
        fn();
    } catch (const std::exception& e) {
        try {
            logging::get(target)->log(level, "{}: {}", where, e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            logging::get(target)->log(level, "{}: unknown exception", where);
        } catch (...) {
        }
    }
}

}  // namespace kelpmoor_lib::shell
