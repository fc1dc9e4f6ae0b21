#pragma once
// The net module's one entry: a C-linkage factory, looked up by name.

#include "updater/http_client.hpp"

namespace kelpmoor_lib::modules {

// Makes the updater's HTTP client on libcurl (whose global set-up runs with the first one);
// nullptr when build is not the module's own build tag. The caller owns the client.
using MakeHttpClient = updater::HttpClient*(const char* build);
inline constexpr const char* kMakeHttpClient = "km_make_http_client";

}  // namespace kelpmoor_lib::modules
