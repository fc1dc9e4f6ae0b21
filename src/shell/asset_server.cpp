/*
 * Looks a request path up in the embedded table, decompresses the matching entry and labels it
 * with a content type by extension. HTML documents also get a policy that lists the table's script
 * hashes. Every request decompresses afresh; nothing is cached or shared between calls.
 */
#include "shell/asset_server.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace kelpmoor_lib::shell {
namespace {

// The size check comes first because the subtraction is unsigned: for a text shorter than the
// suffix it would wrap to a huge offset, and substr would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
    struct Entry {
        std::string_view extension, type;
    };
    static constexpr std::array kTypes{
        Entry{".html", "text/html"},   Entry{".js", "text/javascript"}, Entry{".css", "text/css"},
        Entry{".woff2", "font/woff2"}, Entry{".png", "image/png"},
    };
    // The match is case-sensitive, so "logo.PNG" gets the fallback type.
    for (const auto& e : kTypes)
        if (ends_with(path, e.extension)) return e.type;
    return "application/octet-stream";
}

std::string document_policy(std::string_view csp, std::span<const std::string_view> hashes) {
    std::string policy(csp);
    policy += "; script-src 'self'";
    for (auto hash : hashes) {
        policy += ' ';
        // Each hash is added as it stands, so the table's entries must already carry their single
        // quotes.
        policy += hash;
    }
    return policy;
}

std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;
    std::vector<uint8_t> out;
    size_t available_in = stream.size();
    const uint8_t* next_in = stream.data();
    // Output is collected in pieces of at most 64 KiB, as the unpacked size isn't known ahead:
    // 150000 bytes arrive as 65536, 65536 and 18928.
    std::array<uint8_t, 64 * 1024> chunk{};
    for (;;) {
        size_t available_out = chunk.size();
        uint8_t* next_out = chunk.data();
        const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        // Appended before the result is examined, because the call that reports success can also
        // deliver the last bytes.
        out.insert(out.end(), chunk.data(), next_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            if (available_in != 0) return std::nullopt;  // bytes after the stream's end
            return out;
        }
        // The next round reuses the input position that the decoder advanced and offers the whole
        // chunk again.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        return std::nullopt;  // an error, or input ended inside the stream
    }
}

AssetResponse serve_asset(const config::AssetTable& table, std::string_view csp,
                          std::string_view path) {
    // "/index.html?v=2#top" becomes "/index.html"; without either mark find_first_of gives npos
    // and the whole path stays.
    path = path.substr(0, path.find_first_of("?#"));
    for (const auto& asset : table.assets) {
        if (asset.path != path) continue;
        auto bytes = brotli_decompress(asset.brotli);
        if (!bytes) return {500, "text/plain", {}, std::nullopt};
        AssetResponse response{200, std::string(content_type_for(path)), std::move(*bytes),
                               std::nullopt};
        if (ends_with(path, ".html")) response.csp = document_policy(csp, table.script_hashes);
        return response;
    }
    return {404, "text/plain", {}, std::nullopt};
}

}  // namespace kelpmoor_lib::shell
