#pragma once
// Builds an asset table like the generated one (each file its own Brotli stream) from plain
// files, for the shell's tests and benchmark.

#include <brotli/encode.h>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/assets.hpp"
#include "config/build_config.hpp"

namespace kelpmoor_test {

inline std::vector<uint8_t> brotli(std::string_view data) {
    std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                               out.data()))
        throw std::runtime_error("brotli failed");
    out.resize(size);
    return out;
}

class OwnedAssets {
  public:
    void add(std::string path, std::string_view content) {
        paths_.push_back(std::move(path));
        streams_.push_back(brotli(content));
        assets_.push_back({paths_.back(), streams_.back()});
    }
    void add_hash(std::string hash) {
        hash_texts_.push_back(std::move(hash));
        hashes_.push_back(hash_texts_.back());
    }
    kelpmoor_lib::config::AssetTable table() const { return {assets_, hashes_}; }

  private:
    std::deque<std::string> paths_;
    std::deque<std::vector<uint8_t>> streams_;
    std::vector<kelpmoor_lib::config::Asset> assets_;
    std::deque<std::string> hash_texts_;
    std::vector<std::string_view> hashes_;
};

// An application's assets and configuration whose one page is empty.
struct BlankPage {
    OwnedAssets assets;
    kelpmoor_lib::config::BuildConfig config{};
    BlankPage() {
        assets.add("/index.html", "<!doctype html><title>x</title>");
        config.csp = "default-src 'self'";
    }
};

}  // namespace kelpmoor_test
