#pragma once
// Answers tovrin://localhost/<path> from the embedded asset table: never a disk read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/assets.hpp"

namespace kelpmoor_lib::shell {

struct AssetResponse {
    int status = 200;  // 200, 404 (unknown path) or 500 (a stream that does not decompress)
    std::string content_type;
    std::vector<uint8_t> body;
    std::optional<std::string> csp;  // for documents: the Content-Security-Policy header
};

// The response for a request path; a query or fragment is ignored. Any thread.
AssetResponse serve_asset(const config::AssetTable& table, std::string_view csp,
                          std::string_view path);

// The document's policy: the configured one with a script-src directive for the page's own
// origin and the script hashes ("<csp>; script-src 'self' 'sha256-…'").
std::string document_policy(std::string_view csp, std::span<const std::string_view> hashes);

// The content type named by the path's extension (html, js, css, woff2, png), else
// application/octet-stream.
std::string_view content_type_for(std::string_view path);

// One whole Brotli stream decompressed, or nullopt when it is corrupt or truncated.
std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream);

}  // namespace kelpmoor_lib::shell
