#pragma once
// The embedded page: every file of the built page, Brotli-compressed, keyed by its address
// path ("/index.html", "/assets/index-XXXXXXXX.js", ...), plus the policy sources that the
// served document's content security policy gains (the page script's 'sha256-…' hash).

#include <cstdint>
#include <span>
#include <string_view>

namespace kelpmoor_lib::config {

struct Asset {
    std::string_view path;            // absolute address path, leading "/"
    std::span<const uint8_t> brotli;  // one Brotli stream of the file's bytes
};

struct AssetTable {
    std::span<const Asset> assets;
    std::span<const std::string_view> script_hashes;  // "'sha256-<base64>'" per script
};

// The table compiled into the program (generated from the page build).
const AssetTable& embedded_assets();

}  // namespace kelpmoor_lib::config
