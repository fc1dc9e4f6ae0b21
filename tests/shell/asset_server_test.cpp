/*
 * Looks up embedded assets by request path and checks the status, type, body and content policy of
 * each answer. The fixture fills a table from one list of files and adds a script hash, and the
 * tests compare what serve_asset returns with that same list. The last test feeds damaged Brotli
 * streams to the decompressor directly, then puts one behind a path to see the failure reach the
 * status.
 */
#include "shell/asset_server.hpp"

#include <gtest/gtest.h>

#include "test_assets.hpp"

namespace {

using kelpmoor_lib::shell::brotli_decompress;
using kelpmoor_lib::shell::serve_asset;

constexpr std::string_view kCsp =
    "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
    "connect-src ipc: http://ipc.localhost";

struct File {
    const char* path;
    std::string content;
    const char* type;
};

std::vector<File> files() {
    std::string binary;
    // Every byte value once, zero included, so a body cut at a zero byte or treated as text would
    // not compare equal.
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    return {
        {"/index.html", "<!doctype html><title>Tovrin</title>", "text/html"},
        {"/assets/index-O-QLG0fz.js", "console.log('page')", "text/javascript"},
        {"/assets/index-BfqGO_iF.css", "body{margin:0}", "text/css"},
        {"/assets/inter-latin-wght-normal-Dx4kXJAl.woff2", binary, "font/woff2"},
        {"/icon.png", "\x89PNG" + binary, "image/png"},
        {"/notes.txt", "plain", "application/octet-stream"},
    };
}

class AssetServer : public testing::Test {
  protected:
    void SetUp() override {
        for (const auto& f : files()) assets_.add(f.path, f.content);
        assets_.add_hash("'sha256-AbC+/9=='");
    }
    kelpmoor_test::OwnedAssets assets_;
};

TEST_F(AssetServer, ServesEveryPathDecompressedWithItsType) {
    for (const auto& f : files()) {
        const auto r = serve_asset(assets_.table(), kCsp, f.path);
        EXPECT_EQ(r.status, 200) << f.path;
        EXPECT_EQ(r.content_type, f.type) << f.path;
        EXPECT_EQ(std::string(r.body.begin(), r.body.end()), f.content) << f.path;
    }
}

TEST_F(AssetServer, DocumentPolicyIsTheConfiguredOneWithScriptSource) {
    const auto doc = serve_asset(assets_.table(), kCsp, "/index.html");
    ASSERT_TRUE(doc.csp);
    // The configured policy comes first, unchanged; script-src follows with 'self' and the hash
    // added in SetUp.
    EXPECT_EQ(*doc.csp,
              "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
              "connect-src ipc: http://ipc.localhost; script-src 'self' 'sha256-AbC+/9=='");
    // A script is served without a policy of its own.
    EXPECT_FALSE(serve_asset(assets_.table(), kCsp, "/assets/index-O-QLG0fz.js").csp);
}

TEST_F(AssetServer, QueryIsIgnoredAndUnknownPathsAreMissing) {
    const auto doc = serve_asset(assets_.table(), kCsp, "/index.html?tab=updates");
    EXPECT_EQ(doc.status, 200);
    EXPECT_TRUE(doc.csp);
    // Relies on /index.html being the first entry of files().
    EXPECT_EQ(std::string(doc.body.begin(), doc.body.end()), files()[0].content);
    // Paths match exactly and by letter case: "/" does not stand for the index page, and a missing
    // leading slash or an extra trailing one is a miss.
    for (const char* path : {"/", "/index.htm", "index.html", "/assets/", "/../../etc/passwd",
                             "/INDEX.HTML", "/index.html/"}) {
        const auto r = serve_asset(assets_.table(), kCsp, path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_TRUE(r.body.empty()) << path;
    }
}

TEST(Brotli, RejectsCorruptTruncatedAndTrailingStreams) {
    // 100000 repeated letters and "end" make 100003 bytes from a far shorter stream, so the output
    // size cannot be taken from the input's.
    const auto stream = kelpmoor_test::brotli(std::string(100000, 'x') + "end");
    ASSERT_TRUE(brotli_decompress(stream));
    EXPECT_EQ(brotli_decompress(stream)->size(), 100003u);

    auto truncated = stream;
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(brotli_decompress(truncated));
    // A complete stream with one byte left over is refused too.
    auto trailing = stream;
    trailing.push_back(0);
    EXPECT_FALSE(brotli_decompress(trailing));
    const std::vector<uint8_t> garbage{0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(brotli_decompress(garbage));

    kelpmoor_test::OwnedAssets broken;
    broken.add("/index.html", "<html>");
    auto table = broken.table();
    const kelpmoor_lib::config::Asset bad{"/index.html", truncated};
    // The span only points at bad, which must live until the call is done. The path is found, so
    // the answer is 500 and not 404.
    table.assets = std::span(&bad, 1);
    EXPECT_EQ(serve_asset(table, kCsp, "/index.html").status, 500);
}

}  // namespace
