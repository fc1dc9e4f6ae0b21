#pragma once
// One GET on libcurl with the bounds of the updater: protocols and redirects allowed, connect
// time, the slowest tolerated transfer, a total time and a body cap. The body arrives in
// chunks of a fixed size (the last one shorter); the response's length comes from our own
// reading of Content-Length.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The transfer's failure. When refuse_status is set, a status outside 200-299 ends the
// transfer before any of its body is read, with that status as the result.
std::expected<HttpResponse, HttpFailure> http_fetch(const HttpOptions& options,
                                                    const ChunkSink& sink, bool refuse_status);

// http_fetch with the failure's text only.
std::expected<HttpResponse, std::string> http_get(const HttpOptions& options, const ChunkSink& sink,
                                                  bool refuse_status);

// Content-Length by the rule: visible ASCII or tab, an optional "+", digits, within 64 bits.
std::optional<uint64_t> parse_content_length(std::string_view value);

// The standard reason phrase, or "<unknown status code>".
std::string_view reason_phrase(long status);

// Once, on the main thread, before any other thread exists.
void init_http();

}  // namespace kelpmoor_lib::updater
