// The update's download and verification, figures only: a 100 MB signed program fetched from
// the loopback HTTPS server (tests/updater/https_server.py), the signature check alone, the
// number of progress events, and the worst gap of a 1 ms ticker thread while it runs.
//   build/bench/update_bench
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "updater/curl_http.hpp"
#include "updater/facility.hpp"
#include "updater/minisign.hpp"
#include "updater/release_tools.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kelpmoor_lib::updater;
namespace release = kelpmoor_test::release;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
    // The process id in the name keeps runs at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("update-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string server = std::string(KM_SOURCE_DIR) + "/tests/updater/https_server.py";
    // Has to come before the payload is written: the code here creates only the directory itself,
    // not the "files" folder inside it.
    if (std::system(("python3 '" + server + "' start '" + dir.string() + "'").c_str()) != 0) {
        std::cerr << "the server did not start\n";
        return 1;
    }

    // Decimal megabytes, matching the division by 1e6 in the report.
    constexpr std::size_t kSize = 100'000'000;
    // The payload starts with the bytes of a real executable and is filled up with pseudo-random
    // ones; the fixed seed gives the same filling on each run.
    std::string payload = kelpmoor_test::read_text("/bin/true");
    std::mt19937_64 random(7);
    payload.reserve(kSize);
    while (payload.size() < kSize) payload.push_back(static_cast<char>(random()));
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is signed.
    std::ofstream(dir / "files" / "payload", std::ios::binary) << payload;

    const auto pubkey = release::keygen(dir / "key");
    // The version signed here is the same one passed to verify_download and set in the record.
    const auto signature = release::sign(dir / "key", "--version 0.4.1", dir / "files" / "payload");

    // The minimum of five passes is kept, since other load on the machine can only lengthen a
    // pass. The start value is just larger than any real time.
    double best_verify = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        auto verified = verify_download(pubkey, signature, payload, "0.4.1", true);
        best_verify = std::min(best_verify, ms(Clock::now() - start));
        if (!verified) std::cerr << "verify failed: " << verified.error().text << "\n";
    }

    std::ofstream(dir / "tovrin", std::ios::binary) << "old";
    ::chmod((dir / "tovrin").c_str(), 0755);
    UpdateRecord record;
    record.version = "0.4.1";
    record.download_url.text = release::server_base(dir) + "/file/payload";
    record.signature = signature;
    record.executable = dir / "tovrin";
    record.settings.pubkey = pubkey;
    FacilityOptions options;
    options.ca_file = (dir / "ca.pem").string();
    options.http = std::make_shared<CurlHttpClient>();

    for (int round = 0; round < 3; ++round) {
        std::atomic<bool> done = false;
        // Not atomic: the ticker alone writes it, and it is read only after join().
        Clock::duration worst{};
        std::thread ticker([&] {
            auto last = Clock::now();
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const auto now = Clock::now();
                // The gap includes the 1 ms sleep itself, so even an undisturbed ticker shows
                // slightly more than 1 ms.
                worst = std::max(worst, now - last);
                last = now;
            }
        });
        uint64_t events = 0, downloaded = 0;
        const auto start = Clock::now();
        // The callback's first argument is added up as the size of one piece, not taken as a
        // running total.
        auto installed =
            download_and_install(record, options, [&](uint64_t n, std::optional<uint64_t>) {
                ++events;
                downloaded += n;
            });
        const auto took = Clock::now() - start;
        done = true;
        ticker.join();
        if (!installed) std::cerr << "install failed: " << installed.error().text << "\n";
        // The rate divides by the whole time, verification and installation included: 100 MB in
        // 2,000 ms prints as 50.0 MB/s.
        std::printf(
            "round %d: download+verify+install %.0f ms, %.1f MB/s, %llu events, "
            "worst 1 ms ticker gap %.1f ms\n",
            round + 1, ms(took), static_cast<double>(downloaded) / 1e6 / (ms(took) / 1e3),
            static_cast<unsigned long long>(events), ms(worst));
    }
    std::printf("verify 100 MB (best of 5): %.0f ms\n", best_verify);

    // The server is stopped before its directory is removed, as the stop command is given that
    // directory too.
    std::system(("python3 '" + server + "' stop '" + dir.string() + "'").c_str());
    fs::remove_all(dir);
    return 0;
}
