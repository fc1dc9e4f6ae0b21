#pragma once
// The HTTP client the updater asks: one GET with the updater's bounds (protocols and redirects
// allowed, connect time, the slowest tolerated transfer, a total time and a body cap), and the
// address parser that goes with it. The body arrives in chunks of a fixed size (the last one
// shorter); the response's length comes from our own reading of Content-Length. The program's
// client is libcurl's (curl_http.hpp), in a module opened on the first request.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "updater/update_record.hpp"

namespace kelpmoor_lib::updater {

struct HttpOptions {
    std::string url;
    std::string accept;
    std::string protocols = "https";  // also for redirects
    long max_redirects = 10;
    std::chrono::seconds connect_timeout{30};
    std::chrono::seconds stall_time{60};        // under 1 byte/s for this long fails
    std::optional<std::chrono::seconds> total;  // none: no limit
    uint64_t max_body = 1 << 20;
    std::size_t chunk = 256 * 1024;
    std::string ca_file;  // empty: the system's certificates
};

// A chunk of the body and the response's length (none when absent or malformed).
using ChunkSink = std::function<void(std::string_view chunk, std::optional<uint64_t> total)>;

struct HttpResponse {
    long status = 0;
    std::optional<uint64_t> total;
};

struct HttpFailure {
    std::string text;  // libcurl's
    // A success status had arrived: the failure is its body's (cut off, stalled, too long).
    bool answered = false;
    bool too_large = false;  // the body passed max_body
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;

    // Whether requests can be made at all; otherwise the failure each would give (the German
    // text of a module that did not load). Blocks while the client is made. Any thread.
    virtual std::expected<void, std::string> ready() const = 0;
    // The transfer's failure. When refuse_status is set, a status outside 200-299 ends the
    // transfer before any of its body is read, with that status as the result. Any thread.
    virtual std::expected<HttpResponse, HttpFailure> fetch(const HttpOptions& options,
                                                           const ChunkSink& sink,
                                                           bool refuse_status) const = 0;
    // An absolute URL (with a scheme), or the parser's description of the fault. Any thread.
    virtual std::expected<WebAddress, std::string> parse_web_address(
        std::string_view text) const = 0;
};

// The client's fetch with the failure's text only.
std::expected<HttpResponse, std::string> http_get(const HttpClient& client,
                                                  const HttpOptions& options, const ChunkSink& sink,
                                                  bool refuse_status);

// The failure of a check or an installation whose options name no client.
inline constexpr const char* kNoHttpClient = "no HTTP client";

// The standard reason phrase, or "<unknown status code>".
std::string_view reason_phrase(long status);

}  // namespace kelpmoor_lib::updater
