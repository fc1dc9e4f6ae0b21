#pragma once
// One object a module's factory makes, made on the first call that needs it and then kept, as
// the module is: the engines and clients that open their module on first use hold one each.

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
    // what names the object in the failure of a factory that made nothing.
    ModuleObject(std::filesystem::path file, const char* factory, std::string what)
        : file_(std::move(file)), factory_(factory), what_(std::move(what)) {}

    // The object, made by make(factory's address) on the first call, which later calls wait
    // for; nullptr when the file, its factory or the object cannot be had, and error() then
    // says why (logged once). Any thread.
    template <class Make>
    T* get(const Make& make) const {
        std::call_once(once_, [&] {
            auto factory = module_symbol(file_, factory_);
            if (factory) made_.reset(make(*factory));
            if (made_) return;
            error_ = factory ? file_.string() + ": no " + what_ + " made" : factory.error();
            log_module_failure(error_);
        });
        return made_.get();
    }

    // Why get() gave nullptr; empty before the first call and when it made the object.
    const std::string& error() const { return error_; }

  private:
    const std::filesystem::path file_;
    const char* const factory_;
    const std::string what_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<T> made_;
    mutable std::string error_;
};

}  // namespace kelpmoor_lib::modules
