// Built into the net module only (tovrin-net.so).
#include "modules/net_entry.hpp"

#include <string_view>

#include "updater/curl_http.hpp"

extern "C" kelpmoor_lib::updater::HttpClient* km_make_http_client(const char* build) {
    if (build == nullptr || std::string_view(build) != KM_MODULE_BUILD) return nullptr;
    try {
        return new kelpmoor_lib::updater::CurlHttpClient();
    } catch (...) {
        return nullptr;  // no exception crosses the module's boundary
    }
}
