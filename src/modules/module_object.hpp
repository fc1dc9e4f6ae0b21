#pragma once
// One object a module's factory makes, made on the first call that needs it and then kept, as
// the module is: the engines and clients that open their module on first use hold one each.

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "modules/module_file.hpp"

namespace kelpmoor_lib::modules {

template <class T>
class ModuleObject {
  public:
    // what names the object in the log when a factory made nothing.
    ModuleObject(std::filesystem::path file, const char* factory, std::string what)
        : file_(std::move(file)), factory_(factory), what_(std::move(what)) {}

    // The object, made by make(factory's address) by the first call that can make it; calls
    // meanwhile wait for it. When the file, its factory or the object cannot be had, the
    // German text for the user (module_failure_text) and the reason in the log; the next call
    // tries again, so a failure that passes (no descriptor free, say) does not stay. Any thread.
    template <class Make>
    std::expected<T*, std::string> get(const Make& make) const {
        const std::scoped_lock lock(mutex_);
        if (made_) return made_.get();
        auto factory = module_symbol(file_, factory_);
        if (factory) made_.reset(make(*factory));
        if (made_) return made_.get();
        log_module_failure(factory ? file_.string() + ": no " + what_ + " made" : factory.error());
        return std::unexpected(module_failure_text(file_));
    }

  private:
    const std::filesystem::path file_;
    const char* const factory_;
    const std::string what_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<T> made_;
};

}  // namespace kelpmoor_lib::modules
