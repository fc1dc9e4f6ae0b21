// libFuzzer target for the release manifest reader: any body gives a manifest, the reader's
// message or the "no single JSON value" failure, never a crash, leak or hang. A manifest that
// reads is complete by its own rules and its version reads back from its text form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/curl_http.hpp"
#include "updater/manifest.hpp"
#include "updater/semver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace u = kelpmoor_lib::updater;
    static const u::CurlHttpClient client;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    auto parsed = u::parse_manifest(body, client);
    if (!parsed || !parsed->manifest) return 0;
    const u::Manifest& m = *parsed->manifest;
    if (!m.platforms && (!m.url || !m.signature)) std::abort();
    auto again = u::parse_release_version(u::to_string(m.version));
    if (!again || u::compare(*again, m.version) != std::strong_ordering::equal) std::abort();
    for (const auto& [key, entry] : m.platforms.value_or(decltype(m.platforms)::value_type{}))
        if (!client.parse_web_address(entry.url.text)) std::abort();
    return 0;
}
