// Benchmarks inside the real WebKitGTK web view, under the product's content security policy.
//   renderer: the editor renderer benchmark page (ui/bench/renderer-bench.ts), ms per full
//             render and per drag frame over the shared 1080p and 4K (scale 2) screens.
//   transfer: shot_png and export_image (copy) through the real dispatcher and the page's own
//             bindings, for a 1080p and a 4K screen PNG: round trip (ms, MB/s) and how long
//             the main loop was blocked (longest gap between ticks of a 16 ms GLib timer).
//   settings: set_settings from the page, 50 plain saves and 50 hotkey changes (the hotkeys
//             grabbed anew on the X server): round trip median and p95, longest tick gap.
//   shadow:   the editor's mark shadows drawn in pieces against one plain shadowBlur drawing
//             (ui/bench/webview-shadow.ts): largest channel difference per case.
// The pages come from `node ui/bench/build-webview.mjs <dir>` (the build runs it).
//   tools/xsession.sh --size 3840x2160 -- build/bench/webview_bench
//   renderer|transfer|settings|shadow
// TOVRIN_GPU=ondemand|always switches the web view's hardware-acceleration policy.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatch.hpp"
#include "config/assets.hpp"
#include "config/build_config.hpp"
#include "hotkeys/hotkey_registry.hpp"
#include "image/decode.hpp"
#include "platform/x11/key_grabber_x11.hpp"
#include "shell/builder.hpp"
#include "shell/clipboard_gtk.hpp"
#include "webview_program.hpp"

namespace {

namespace km = kelpmoor_lib;
namespace shell = km::shell;
namespace platform = km::platform;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// Also the floor of the tick gap figures: an idle main loop shows gaps of about 16 ms, so only
// what exceeds that is blocking.
constexpr unsigned kTickMs = 16;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers test
// for emptiness instead of an error.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An asset table like the generated one (one Brotli stream per file). Quality 1: the screen
// PNGs are compressed already and the top quality takes seconds on them.
class Assets {
  public:
    // Refuses empty content, which is how a fixture that could not be read shows up in main.
    // Nothing is stored unless the compression succeeded.
    bool add(std::string path, std::span<const uint8_t> content) {
        std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
        // Brotli reads size as the room in out and overwrites it with the length written, hence
        // the resize below.
        size_t size = out.size();
        if (content.empty() ||
            !BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                   content.data(), &size, out.data()))
            return false;
        out.resize(size);
        paths_.push_back(std::move(path));
        streams_.push_back(std::move(out));
        assets_.push_back({paths_.back(), streams_.back()});
        return true;
    }
    bool add(std::string path, std::string_view text) {
        return add(std::move(path),
                   std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    // Take the table after the last add and keep this object alive while the table is in use; main
    // does both.
    km::config::AssetTable table() const { return {assets_, {}}; }

  private:
    // Deques, because push_back leaves their existing elements in place: whatever an entry in
    // assets_ refers to stays valid as files are added. A vector would move its strings when it
    // grows.
    std::deque<std::string> paths_;
    std::deque<std::vector<uint8_t>> streams_;
    std::vector<km::config::Asset> assets_;
};

// One timed command, from the arrival of its start mark to the arrival of its end mark. The shot
// stays 0 when the mark names none.
struct Span {
    std::string op;
    int shot = 0;
    Clock::time_point start, end;
    double dispatch_ms = 0;  // inside the dispatcher, on the main loop
};

// The PNG size is kept here because the bytes themselves are moved into the shot store.
struct BenchShot {
    uint32_t id = 0;
    std::string name;
    size_t png_bytes = 0;
};

// Everything the callbacks share. on_tick and on_command fill the time lists while the page runs,
// and the print functions read them once the page has reported. exit_code starts at 1, so a run
// that ends without a report counts as failed.
struct State {
    std::string mode;
    std::vector<Clock::time_point> ticks;
    std::vector<Clock::time_point> pings;
    std::vector<Span> spans;
    // One command is timed at a time: a second start mark replaces an unfinished span, and an end
    // mark without a start is ignored.
    std::optional<Span> open;
    double last_dispatch_ms = 0;
    std::vector<BenchShot> shots;
    std::unique_ptr<kelpmoor_bench::WebviewProgram> program;
    int exit_code = 1;
    km::threads::SystemRunner runner;  // the grabber's event thread
};

// Global because the timer callback is registered without user data and on_command is a plain
// function.
State state;

// Runs on the main loop, so while a command holds the loop no tick is recorded and the hole
// between two ticks shows how long. Returning G_SOURCE_CONTINUE keeps the timer going.
gboolean on_tick(gpointer) {
    state.ticks.push_back(Clock::now());
    return G_SOURCE_CONTINUE;
}

// The longest gap between two ticks where the interval between them touches [a, b].
double longest_gap(Clock::time_point a, Clock::time_point b) {
    // With ticks at 0, 16, 90 and 106 ms and a call from 20 to 80, only the pair 16 to 90 touches
    // the call, so the result is 74. The gap may reach beyond the call at both ends. Fewer than
    // two ticks give 0.
    double gap = 0;
    for (size_t k = 1; k < state.ticks.size(); ++k)
        if (state.ticks[k] >= a && state.ticks[k - 1] <= b)
            gap = std::max(gap, ms(state.ticks[k] - state.ticks[k - 1]));
    return gap;
}

// Sorts its own copy, so the caller's list keeps its order. For an even count it takes the upper
// of the two middle values, not their mean: the third of four.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Nearest rank, rounded up in whole numbers: 50 values give (4750 + 99) / 100 = 48, so index 47,
// the 48th smallest. A single value gives itself.
double percentile95(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (v.size() * 95 + 99) / 100 - 1)];
}

// Each pair of neighbouring pings gives one trip: arrivals at 0, 2 and 5 ms give 2 and 3. With
// fewer than two pings the result is 0 and nothing is subtracted from the round trips.
double ping_median() {
    std::vector<double> trips;
    for (size_t i = 1; i < state.pings.size(); ++i)
        trips.push_back(ms(state.pings[i] - state.pings[i - 1]));
    return median(trips);
}

void print_settings() {
    const double ping = ping_median();
    std::printf("set_settings from the page in WebKitGTK through the dispatcher\n");
    std::printf("  round trip = mark before to mark after, less one small call (%.3f ms)\n", ping);
    std::printf("save      calls  median ms  p95 ms  dispatcher ms  tick gap ms  worst gap\n");
    for (const char* op : {"plain", "hotkey"}) {
        std::vector<double> trips, inside, gaps;
        for (const auto& s : state.spans) {
            if (s.op != op) continue;
            // The time between the marks also holds one small call, so the ping median comes off:
            // 12 ms between marks and a 1.5 ms ping give 10.5. Jitter could push a very short call
            // below zero, hence the clamp.
            trips.push_back(std::max(0.0, ms(s.end - s.start) - ping));
            inside.push_back(s.dispatch_ms);
            gaps.push_back(longest_gap(s.start, s.end));
        }
        // Needed before the row is printed: max_element on an empty list returns its end, which
        // must not be dereferenced.
        if (trips.empty()) continue;
        std::printf("%-9s %5zu %10.2f %7.2f %14.2f %12.1f %10.1f\n", op, trips.size(),
                    median(trips), percentile95(trips), median(inside), median(gaps),
                    *std::max_element(gaps.begin(), gaps.end()));
    }
}

// Only for the printed heading; nothing is set here, and the variable's text is shown as it
// stands.
const char* gpu_policy() {
    const char* env = std::getenv("TOVRIN_GPU");
    return env ? env : "never (default)";
}

// The report must hold probe, rows and frames, since indexing a const JSON object does not create
// a missing key. Single fields inside them fall back to the defaults given to value().
void print_renderer(const Json& report) {
    const auto& probe = report["probe"];
    std::printf("Renderer benchmark in WebKitGTK, acceleration policy %s\n", gpu_policy());
    std::printf("  %s\n", probe.value("userAgent", std::string()).c_str());
    std::printf("  canvas: filter %s, roundRect %s, imageSmoothingQuality %s, OffscreenCanvas %s\n",
                probe.value("filter", false) ? "yes" : "no",
                probe.value("roundRect", false) ? "yes" : "no",
                probe.value("imageSmoothingQuality", false) ? "yes" : "no",
                probe.value("offscreenCanvas", false) ? "yes" : "no");
    std::printf(
        "fixture      scale  scenario                                mean ms  median ms  runs\n");
    for (const auto& row : report["rows"]) {
        // The scale column is derived from the fixture's name: one containing "4k" prints 2, any
        // other 1. A fixture named differently would get the wrong label.
        const auto fixture = row.value("fixture", std::string());
        const auto note = row.value("note", std::string());
        std::printf("%-12s %-6s %-38s %8.1f %10.1f %5d%s%s\n", fixture.c_str(),
                    fixture.find("4k") != std::string::npos ? "2" : "1",
                    row.value("scenario", std::string()).c_str(), row.value("meanMs", 0.0),
                    row.value("medianMs", 0.0), row.value("runs", 0), note.empty() ? "" : "  ",
                    note.c_str());
    }
    std::printf(
        "paced by animation frames on the shown canvas (at most one frame per display "
        "refresh):\n");
    for (const auto& row : report["frames"]) {
        const auto fixture = row.value("fixture", std::string());
        const int frames = row.value("frames", 0);
        std::printf("%-12s %-6s %-38s", fixture.c_str(),
                    fixture.find("4k") != std::string::npos ? "2" : "1",
                    row.value("scenario", std::string()).c_str());
        // A row can carry frame timings, a pixel comparison or both, so each part is printed on
        // its own and the line is closed after them.
        if (frames > 0)
            std::printf(" %8.1f ms per frame over %d frames;", row.value("meanMs", 0.0), frames);
        if (row.contains("diff"))
            std::printf(" vs full redraw: %d pixels differ (at most %d per channel)",
                        row["diff"].value("pixels", 0), row["diff"].value("maxChannel", 0));
        std::printf("\n");
    }
}

// The target is only printed for the reader: a larger difference does not change the exit code.
void print_shadow(const Json& report) {
    std::printf("Mark shadows drawn in pieces against plain shadowBlur, in WebKitGTK:\n");
    for (const auto& row : report["rows"]) {
        std::printf("%-12s %-30s largest channel difference %3d (target <= 3), %d pixels differ",
                    row.value("fixture", std::string()).c_str(),
                    row.value("scenario", std::string()).c_str(), row.value("maxChannel", 0),
                    row.value("pixels", 0));
        // plainMs stands for the whole group of timings; if it is there and another is not, that
        // one prints as 0.
        if (row.contains("plainMs"))
            std::printf("; plain %.0f, pieces %.0f, moved %.0f, kept %.0f ms",
                        row.value("plainMs", 0.0), row.value("piecesMs", 0.0),
                        row.value("movedMs", 0.0), row.value("keptMs", 0.0));
        std::printf("\n");
    }
}

// Joins three sources: the spans and ticks recorded here, the shots inserted at setup, and the
// page's own timings from the report.
void print_transfer(const Json& report) {
    std::vector<double> ping_trips;
    for (size_t i = 1; i < state.pings.size(); ++i)
        ping_trips.push_back(ms(state.pings[i] - state.pings[i - 1]));
    const double ping = median(ping_trips);
    // front and back need at least one ping. Without any, both ends become the present moment and
    // the window is a single instant.
    const auto first = state.pings.empty() ? Clock::now() : state.pings.front();
    const auto last = state.pings.empty() ? first : state.pings.back();
    std::printf("Image round trips in WebKitGTK through the dispatcher, acceleration policy %s\n",
                gpu_policy());
    std::printf(
        "  small call round trip (median of %zu): %.3f ms; longest tick gap meanwhile "
        "%.1f ms (timer %u ms)\n",
        ping_trips.size(), ping, longest_gap(first, last), kTickMs);
    std::printf("  round trip = mark before to mark after, less one small call round trip\n");
    std::printf(
        "  dispatcher: the command's own time on the main loop; tick gap: the longest gap\n"
        "  between two timer ticks during the call (median of the calls, and the worst)\n");
    std::printf(
        "command       screen       PNG MB  trip ms   min ms    MB/s  dispatcher ms  "
        "tick gap ms    worst\n");
    for (const char* op : {"shot_png", "export_image"}) {
        for (const auto& shot : state.shots) {
            std::vector<double> trips, inside, gaps;
            for (const auto& s : state.spans) {
                if (s.op != op || s.shot != static_cast<int>(shot.id)) continue;
                trips.push_back(std::max(0.0, ms(s.end - s.start) - ping));
                inside.push_back(s.dispatch_ms);
                gaps.push_back(longest_gap(s.start, s.end));
            }
            if (trips.empty()) continue;
            const double mb = static_cast<double>(shot.png_bytes) / 1e6;
            const double med = median(trips);
            // The rate divides the shot's PNG size by the median trip for both commands: 8 MB in
            // 40 ms gives 200 MB/s. A median of 0 prints 0 rather than dividing by it.
            std::printf("%-13s %-11s %7.2f %8.1f %8.1f %7.0f %14.1f %12.1f %8.1f\n", op,
                        shot.name.c_str(), mb, med, *std::min_element(trips.begin(), trips.end()),
                        med > 0 ? mb / (med / 1000.0) : 0.0, median(inside), median(gaps),
                        *std::max_element(gaps.begin(), gaps.end()));
        }
    }
    std::printf("  page's own figures (performance.now, 1 ms resolution), median ms:");
    for (const auto& [name, values] : report["page"].items()) {
        std::vector<double> v = values.get<std::vector<double>>();
        std::printf("  %s %.0f", name.c_str(), median(v));
    }
    std::printf("\n");
}

// Parses without exceptions: a malformed body comes back as a discarded value, which callers must
// test for before reading fields.
Json body_json(const shell::Request& r) { return Json::parse(r.body_text(), nullptr, false); }

// Receives every command the page sends. The bench_ commands handled here record marks, list the
// shots or end the run; everything else goes on to the program's real dispatcher and is timed
// there.
void on_command(const shell::App& app, shell::Request r, shell::Responder res) {
    // Taken before any parsing, so the handling of a mark does not shift the time it records.
    const auto now = Clock::now();
    if (r.command == "bench_report" || r.command == "bench_done") {
        const auto report = body_json(r);
        res.resolve_json("null");
        // The discarded test comes first because such a value cannot be indexed. A null error
        // means the page succeeded.
        if (report.is_discarded() || !report["error"].is_null()) {
            std::fprintf(
                stderr, "webview_bench: page failed: %s\n",
                report.is_discarded() ? "unreadable report" : report["error"].dump().c_str());
            app.exit(1);
            return;
        }
        if (state.mode == "renderer")
            print_renderer(report);
        else if (state.mode == "shadow")
            print_shadow(report);
        else if (state.mode == "settings")
            print_settings();
        else
            print_transfer(report);
        std::fflush(stdout);
        // The only place that turns the run into a success, reached after the figures are printed.
        state.exit_code = 0;
        app.exit(0);
        return;
    }
    if (r.command == "bench_mark") {
        const auto mark = body_json(r);
        res.resolve_json("null");
        if (mark.is_discarded()) return;
        const auto op = mark.value("op", std::string());
        if (op == "ping") {
            state.pings.push_back(now);
        } else if (mark.value("edge", std::string()) == "start") {
            // now fills both start and end; the end mark overwrites the second.
            state.open = Span{op, mark.value("shot", 0), now, now, 0};
        } else if (state.open) {
            state.open->end = now;
            // last_dispatch_ms belongs to the latest command that went through the dispatcher, so
            // the page must send just the timed command between its two marks.
            state.open->dispatch_ms = state.last_dispatch_ms;
            state.spans.push_back(*state.open);
            state.open.reset();
        }
        return;
    }
    if (r.command == "bench_shots") {
        Json list = Json::array();
        for (const auto& s : state.shots) list.push_back({{"id", s.id}, {"name", s.name}});
        res.resolve_json(list.dump());
        return;
    }
    km::commands::dispatch(state.program->program, std::move(r), std::move(res));
    // Covers the time until dispatch returns. An answer given later counts in the round trip but
    // not here.
    state.last_dispatch_ms = ms(Clock::now() - now);
}

// The screens the transfer page asks for, as captured shots of scale 1.
bool insert_shots() {
    for (const char* name : {"ui1080.png", "ui4k.png"}) {
        auto png = read_file(fs::path(KM_SHARED_SCREENS_DIR) / name);
        auto decoded = km::image::decode_image(png);
        if (!decoded) {
            std::fprintf(stderr, "webview_bench: cannot decode %s\n", name);
            return false;
        }
        // Read before png is moved into the store on the next statement.
        const size_t bytes = png.size();
        const auto info =
            state.program->fakes.shots.insert(decoded->image, 1.0, std::move(png), "image/png");
        // The id links the pieces: bench_shots hands it to the page, the marks bring it back as
        // "shot", and print_transfer matches spans by it.
        state.shots.push_back({info.id, name, bytes});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    state.mode = argc > 1 ? argv[1] : "renderer";
    const fs::path pages = argc > 2 ? fs::path(argv[2]) : fs::path(KM_WEBVIEW_PAGES_DIR);
    // Checked before the mode is used to build the script's file name. Bad usage exits with 2, a
    // failed run with 1.
    if (state.mode != "renderer" && state.mode != "transfer" && state.mode != "settings" &&
        state.mode != "shadow") {
        std::fprintf(stderr,
                     "usage: webview_bench renderer|transfer|settings|shadow [pages folder]\n");
        return 2;
    }
    const auto script = read_file(pages / (state.mode + ".js"));
    if (script.empty()) {
        std::fprintf(stderr, "webview_bench: no %s.js in %s (node ui/bench/build-webview.mjs)\n",
                     state.mode.c_str(), pages.c_str());
        return 1;
    }
    Assets assets;
    assets.add("/index.html",
               std::string_view("<!doctype html><html><head><meta charset=\"utf-8\">"
                                "<script type=\"module\" src=\"/assets/bench.js\"></script>"
                                "</head><body></body></html>"));
    // Whatever the mode, its script is served under this one path, so the same index page fits all
    // of them.
    assets.add("/assets/bench.js", script);
    // The renderer page loads its screens as images from /fixtures/.
    if (state.mode == "renderer" || state.mode == "shadow") {
        for (const char* name : {"ui1080.png", "ui4k.png", "ui4k2x.png"}) {
            const auto png = read_file(fs::path(KM_SHARED_SCREENS_DIR) / name);
            if (!assets.add(std::string("/fixtures/") + name, png)) {
                std::fprintf(stderr, "webview_bench: cannot read %s\n", name);
                return 1;
            }
        }
    }
    // Built after the last add, so that it covers the fixtures too.
    const auto table = assets.table();
    const auto& config = km::config::build_config();

    shell::Builder builder;
    builder.on_command(on_command);
    // The order matters: the program and its shots exist and the timer runs before the window is
    // created, so the page's first command finds them ready. An error returned from here carries
    // the reason as text.
    builder.setup([](const shell::App& app) -> std::expected<void, std::string> {
        // The settings benchmark binds with the program's own grabber: a hotkey change grabs
        // every variant on the server.
        km::hotkeys::Hotkeys::Grabber grabber = std::unexpected(std::string("no hotkeys here"));
        // In the other modes the grabber stays an error value, and the program is built without
        // hotkeys.
        if (state.mode == "settings") {
            auto opened = km::platform::x11::X11KeyGrabber::open(state.runner);
            if (!opened) return std::unexpected(opened.error());
            grabber = std::move(*opened);
        }
        state.program = std::make_unique<kelpmoor_bench::WebviewProgram>(app, std::move(grabber));
        if (state.mode == "transfer" && !insert_shots()) return std::unexpected("screens missing");
        g_timeout_add(kTickMs, on_tick, nullptr);
        platform::WindowOptions options;
        options.label = "bench";
        options.title = "webview_bench";
        options.size = std::pair{1280, 800};
        auto window = app.create_window(options);
        if (!window) return std::unexpected(window.error());
        return {};
    });
    auto app = builder.build(config, table);
    if (!app) {
        std::fprintf(stderr, "webview_bench: %s\n", app.error().c_str());
        return 1;
    }
    const int code = shell::run(*app, {});
    // A failure code from the loop wins. Otherwise exit_code decides, still 1 if the window was
    // closed before the page reported.
    shell::end_process(code != 0 ? code : state.exit_code);
}
