#pragma once
// The updater's HTTP client on libcurl, and libcurl's URL parser for its addresses. The program
// opens it from the net module (tovrin-net.so) on its first request, so that the start links
// neither libcurl nor the TLS libraries it brings; the tests link it. No exception leaves it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "updater/http_client.hpp"

namespace kelpmoor_lib::updater {

class CurlHttpClient final : public HttpClient {
  public:
    // The first client made in the process runs libcurl's global set-up. Any thread.
    CurlHttpClient();

    std::expected<void, std::string> ready() const override;
    std::expected<HttpResponse, HttpFailure> fetch(const HttpOptions& options,
                                                   const ChunkSink& sink,
                                                   bool refuse_status) const override;
    std::expected<WebAddress, std::string> parse_web_address(std::string_view text) const override;
};

// Content-Length by the rule: visible ASCII or tab, an optional "+", digits, within 64 bits.
std::optional<uint64_t> parse_content_length(std::string_view value);

}  // namespace kelpmoor_lib::updater
