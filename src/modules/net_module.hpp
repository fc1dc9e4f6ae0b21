#pragma once
// The updater's HTTP client from its module, opened on the first call that needs it.

#include <filesystem>
#include <memory>

#include "updater/http_client.hpp"

namespace kelpmoor_lib::modules {

// A client that opens the module file and makes the module's libcurl client on the first call
// that needs it (a check's ready(), a request, an address). When the file, its factory or the
// client cannot be had, ready(), every request and every address fail with the loader's text.
// Any thread.
std::shared_ptr<const updater::HttpClient> make_module_http_client(std::filesystem::path file);

}  // namespace kelpmoor_lib::modules
