// Prints how long a new window takes to show a ready page (first and fifth window, all
// related to the warm web process) and the median round trip of 1,000 small command calls.
// Needs a display: tools/xsession.sh -- build/bench/shell_bench [--hidden]
// (--hidden creates the five windows unshown, as overlays are.)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/shell/command_table.hpp"
#include "../tests/shell/test_assets.hpp"
#include "config/build_config.hpp"
#include "shell/builder.hpp"
#include "shell/main_thread.hpp"

namespace {

namespace shell = kelpmoor_lib::shell;
namespace platform = kelpmoor_lib::platform;
using Clock = std::chrono::steady_clock;

// Has to be at least 5: the report reads ready_ms[4] directly, and main checks the number of
// entries against this constant only.
constexpr int kWindows = 5;

// State shared by the command handlers, open(), the stall probe and the final report. The probe
// runs on a thread of its own, so the two members it uses are atomic; the others have no lock.
struct Bench {
    std::vector<double> ready_ms;  // per window, in creation order
    // One start time is enough, because the next window is opened only after the previous one has
    // reported ready.
    Clock::time_point created;
    std::vector<Clock::time_point> pings;
    std::atomic<bool> probing{true};
    std::atomic<long> max_stall_us{0};  // longest wait of a main-loop task while windows opened
    bool failed = false;
    bool hidden = false;
};

Bench bench;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void open(const shell::App& app, const std::string& label) {
    platform::WindowOptions options;
    options.label = label;
    options.title = label;
    options.size = std::pair{400, 300};
    // The "calls" window is shown even with --hidden, so round trips are measured in a visible
    // window in both modes.
    options.visible = !bench.hidden || label == "calls";
    // Taken before create_window, so the cost of creating the window is part of the figure.
    bench.created = Clock::now();
    if (!app.create_window(options)) {
        bench.failed = true;
        app.exit(1);
    }
}

// The commands drive the whole run. Each "ready" records a time and opens the next window, until
// "calls" is opened after the fifth; its "ready" ends the stall probe, its pings give the round
// trips, and "done" leaves the main loop with code 0.
void add_commands(kelpmoor_test::CommandTable& table) {
    table.add("ready", [](const shell::App& app, const shell::Request& r, shell::Responder res) {
        res.resolve_json("null");
        // Returning early keeps this window out of ready_ms, which therefore holds the timed
        // windows only.
        if (r.label == "calls") {
            bench.probing = false;
            return;
        }
        bench.ready_ms.push_back(ms(Clock::now() - bench.created));
        // After the first window the size is 1, so next is 2 and "win-2" opens; after the fifth,
        // next is 6, which is above kWindows, so "calls" opens instead.
        const int next = static_cast<int>(bench.ready_ms.size()) + 1;
        // Opened from the loop, not from inside the call.
        shell::post_to_main(
            [app, next] { open(app, next <= kWindows ? "win-" + std::to_string(next) : "calls"); });
    });
    table.add("ping", [](const shell::App&, const shell::Request&, shell::Responder res) {
        // Noted before the reply goes out, so handling the reply counts towards the following
        // interval.
        bench.pings.push_back(Clock::now());
        res.resolve_json("null");
    });
    table.add("done", [](const shell::App& app, const shell::Request&, shell::Responder res) {
        res.resolve_json("null");
        app.exit(0);
    });
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

int main(int argc, char** argv) {
    bench.hidden = argc > 1 && std::string_view(argv[1]) == "--hidden";
    kelpmoor_test::OwnedAssets assets;
    assets.add("/index.html",
               "<!doctype html><html><head><script type=\"module\" src=\"/assets/bench.js\">"
               "</script></head><body></body></html>");
    // Read from the source tree at run time, so the tree must still be at the path compiled in as
    // KM_SOURCE_DIR.
    assets.add("/assets/bench.js", read_file(KM_SOURCE_DIR "/bench/shell_bench.js"));
    kelpmoor_lib::config::BuildConfig config{};
    config.version = "0.4.0";
    // 'self' lets the page load its own script; connect-src names the addresses it may send its
    // calls to.
    config.csp = "default-src 'self'; connect-src ipc: http://ipc.localhost";

    kelpmoor_test::CommandTable table;
    add_commands(table);
    shell::Builder builder;
    builder.on_command([&table](const shell::App& app, shell::Request r, shell::Responder res) {
        table.dispatch(app, std::move(r), std::move(res));
    });
    builder.setup([](const shell::App& app) -> std::expected<void, std::string> {
        // Measures whether the main loop itself stalls while windows open.
        std::thread([] {
            // Each pass sends an empty task to the main loop and waits for it, so the time
            // measured is how long the loop was busy with other work. A false result from
            // run_on_main ends the thread.
            while (bench.probing) {
                const auto start = Clock::now();
                if (!shell::run_on_main([] {})) return;
                const long us = static_cast<long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                        .count());
                // A plain compare and store is enough, since this thread is the only writer.
                if (us > bench.max_stall_us) bench.max_stall_us = us;
                // The pause keeps the probe from loading the loop itself; a stall that begins
                // during it is measured up to about 2 ms short.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }).detach();
        open(app, "win-1");
        return {};
    });
    auto app = builder.build(config, assets.table());
    if (!app) {
        std::fprintf(stderr, "shell_bench: %s\n", app.error().c_str());
        return 1;
    }
    const int code = shell::run(*app, {});
    // Two pings are the minimum for one interval. The code below indexes ready_ms and trips
    // without further checks, so it relies on end_process not returning.
    if (code != 0 || bench.failed || bench.ready_ms.size() < kWindows || bench.pings.size() < 2) {
        std::fprintf(stderr, "shell_bench: incomplete run (exit %d)\n", code);
        shell::end_process(1);
    }
    // Between two arrivals lies one whole round trip: reply, page, next request.
    std::vector<double> trips;
    for (size_t i = 1; i < bench.pings.size(); ++i)
        trips.push_back(ms(bench.pings[i] - bench.pings[i - 1]));
    std::sort(trips.begin(), trips.end());
    const char* kind = bench.hidden ? "hidden" : "visible";
    std::printf("window created -> page ready (%s), first window: %.1f ms\n", kind,
                bench.ready_ms[0]);
    std::printf("window created -> page ready (%s), fifth window: %.1f ms\n", kind,
                bench.ready_ms[4]);
    std::printf("  all five:");
    for (double v : bench.ready_ms) std::printf(" %.1f", v);
    std::printf(" ms\n");
    std::printf("  longest main-loop stall while they opened: %.1f ms\n",
                static_cast<double>(bench.max_stall_us) / 1000.0);
    // With 999 trips the median is element 499 and the p90 element 899 of the sorted list; for an
    // even count the upper of the two middle values is taken.
    std::printf("small call round trip, median of %zu: %.3f ms (p90 %.3f ms)\n", trips.size(),
                trips[trips.size() / 2], trips[trips.size() * 9 / 10]);
    shell::end_process(0);
}
