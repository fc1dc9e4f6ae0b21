// Text and QR recognition and the paste into "T3 Code"; prints figures, asserts nothing.
//   build/bench/ocr_bench                               engines, text, QR
//   tools/xsession.sh -- build/bench/ocr_bench paste    the paste until the keys are sent
//   build/bench/ocr_bench lines FILE.png                the lines read from one image, 4 engines
// The screens come from ../shared/fixtures/screens, or from $TOVRIN_SCREENS_DIR.
// It links the engines, so libgomp loads with it: without OMP_THREAD_LIMIT it starts again
// with the limit the program sets before its text module loads.

#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "actions/paste.hpp"
#include "capture/pickable_windows.hpp"
#include "fakes/fake_program.hpp"
#include "image/crop.hpp"
#include "image/decode.hpp"
#include "ocr/bands.hpp"
#include "ocr/grey.hpp"
#include "ocr/ocr_fixtures.hpp"
#include "ocr/qr.hpp"
#include "ocr/recognize.hpp"
#include "ocr/tesseract_pool.hpp"
#include "platform/x11/x11_platform.hpp"
#include "program_bands.hpp"
#include "threads/runner.hpp"

namespace {

using namespace kelpmoor_lib;
using Clock = std::chrono::steady_clock;

// The engine pools' threads, as the program starts them.
threads::Runner& own_threads() {
    // The runner is allocated once and not deleted, so it stays valid through static destruction;
    // the pools are handed a reference to it and must not outlive it.
    static auto* runner = new threads::SystemRunner();
    return *runner;
}

// The program's QR reader, linked here instead of opened from the text module.
ocr::ZxingQrReader codes;

// Converts to a floating-point count, so fractions of a millisecond survive; a steady_clock
// duration of 1,500,000 ns gives 1.5.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// User plus system time of the whole process, summed over its threads. The difference of two
// readings can therefore exceed the wall time: four threads busy for 100 ms add 400 ms, a CPU/wall
// of 4.
double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto tv = [](timeval t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return tv(usage.ru_utime) + tv(usage.ru_stime);
}

// Resident memory from the kernel's own status file. The number after the six characters of
// "VmRSS:" is in kB; stod skips the blanks before it and stops at the unit, so 204800 kB gives
// 200. Without such a line the answer is 0.
double rss_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Sorts its own copy, so the caller keeps the order of the runs. An even count takes the upper of
// the two middle values (index 2 of 4), and an empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Wall median and CPU/wall ratio of runs of fn.
void report(const char* what, int runs, const std::function<void()>& fn) {
    std::vector<double> walls;
    double cpu = 0, wall = 0;
    for (int i = 0; i < runs; ++i) {
        // The CPU reading encloses the wall reading, so the cost of getrusage stays out of the
        // wall time.
        const double c0 = cpu_ms();
        const auto t0 = Clock::now();
        fn();
        const double w = ms(Clock::now() - t0);
        walls.push_back(w);
        wall += w;
        cpu += cpu_ms() - c0;
    }
    // The ratio divides the summed CPU time by the summed wall time, so long runs weigh more than
    // short ones. At least one run is needed: min_element and max_element are dereferenced without
    // a check.
    std::printf("%-52s median %8.1f ms  (min %.1f, max %.1f, %d runs, CPU/wall %.2f)\n", what,
                median(walls), *std::min_element(walls.begin(), walls.end()),
                *std::max_element(walls.begin(), walls.end()), runs, cpu / wall);
}

// Takes the path as given, for the lines mode; load() puts the fixture folder in front first. An
// image that can't be decoded ends the process, so callers use the result unchecked.
image::SharedImage load_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto decoded = image::decode_image(bytes);
    if (!decoded) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return decoded->image;
}

image::SharedImage load(const std::string& name) {
    // A worktree beside the checkout names the folder with TOVRIN_SCREENS_DIR.
    const char* dir = std::getenv("TOVRIN_SCREENS_DIR");
    return load_file(std::string(dir ? dir : KM_SHARED_SCREENS_DIR) + "/" + name);
}

// Handed to the pools as a function, not as a string. The value is Tesseract's form for using the
// German and English models together.
std::string languages() { return "deu+eng"; }

void engines() {
    const auto one = kelpmoor_test::solid(40, 20, 0xffffff);
    const auto text = *kelpmoor_test::render_text("Start", {26, false, 160, 60});
    for (const std::size_t n : {1, 4}) {
        // The baselines are read before the pool exists, so its construction counts too. Memory
        // the one-engine round leaves resident is already in the baseline of the four-engine
        // round.
        const double rss0 = rss_mb(), c0 = cpu_ms();
        const auto t0 = Clock::now();
        {
            ocr::TesseractPool pool(own_threads(), languages, n);
            // n bands, so each engine is made: the call returns when the last is ready.
            std::vector<ocr::GreyImage> bands(n, ocr::to_grey(*text));
            (void)pool.recognize(bands);
            // Taken inside the block, while the pool is still alive: the memory figures printed
            // next must still contain its engines.
            const double wall = ms(Clock::now() - t0);
            std::printf(
                "engine start-up, %zu engine(s) at once: %.0f ms wall, CPU/wall %.2f, "
                "RSS +%.0f MB (%.0f MB per engine)\n",
                n, wall, (cpu_ms() - c0) / wall, rss_mb() - rss0,
                (rss_mb() - rss0) / static_cast<double>(n));
        }
    }
    (void)one;
}

// Times a small region with a warm pool first, then two full-HD images with pools of 1, 2 and 4
// engines, each once cold and three times warm.
void text() {
    ocr::TesseractPool pool(own_threads(), languages);
    const auto region = *kelpmoor_test::render_text(
        "Einstellungen speichern\nGröße der Übersicht: 12 Maße\nStraße und Fußweg schließen\n"
        "Save settings and close\nRecent files: 24 items",
        {13, false, 600, 200});
    (void)ocr::recognize(*region, codes, pool, kelpmoor_bench::program_bands(),
                         false);  // engines made
    report("600x200 region, 13 px text", 9, [&] {
        (void)ocr::recognize(*region, codes, pool, kelpmoor_bench::program_bands(), false);
    });
    // Fifty paragraphs, German at even i and English at odd i, so that both language models have
    // work on the same page.
    std::string page_text;
    for (int i = 0; i < 50; ++i)
        page_text +=
            i % 2 ? "The quick brown fox jumps over the lazy dog. Screenshots are saved to your "
                    "Pictures folder by default; press Ctrl+Shift+S to capture a region.\n"
                  : "Die Bildschirmaufnahme wurde erfolgreich in der Zwischenablage gespeichert. "
                    "Änderungen an den Einstellungen werden übernommen, sobald Sie schließen.\n";
    const auto page = *kelpmoor_test::render_text(page_text, {13, false, 1920, 1080});
    for (const auto& [name, screen] :
         {std::pair{"1920x1080 UI mock (ui1080.png)", load("ui1080.png")},
          std::pair{"1920x1080 page of 13 px text", page}}) {
        const auto grey = ocr::to_grey(*screen);
        // Computed here for the printed figures; neither the runs nor the bands are passed to the
        // recognition calls below.
        const auto runs = ocr::content_rows(grey);
        std::printf("%s: %zu runs of content rows, %zu bands for 4 engines\n", name, runs.size(),
                    ocr::group_bands(runs, 4, grey.height, 8).size());
        for (const std::size_t n : {1, 2, 4}) {
            // A fresh pool for each size, or the first call would find engines already made and
            // its figure would lack the start-up. The clock starts after the constructor, so the
            // figure covers the call alone.
            ocr::TesseractPool sized(own_threads(), languages, n);
            const auto t0 = Clock::now();
            const double c0 = cpu_ms();
            // Declared outside the lambda, which writes it by reference: the count printed after
            // the report is that of the last warm run, or 0 if that run failed.
            std::size_t lines = 0;
            (void)ocr::recognize(*screen, codes, sized, kelpmoor_bench::program_bands(),
                                 false);  // with start-up
            const double first = ms(Clock::now() - t0), first_cpu = cpu_ms() - c0;
            std::printf("%s, %zu engine(s), first call with start-up: %.0f ms, CPU/wall %.2f\n",
                        name, n, first, first_cpu / first);
            report((std::string(name) + ", " + std::to_string(n) + " engine(s), warm").c_str(), 3,
                   [&] {
                       auto r =
                           ocr::read_image(*screen, codes, sized, kelpmoor_bench::program_bands());
                       lines = r ? r->lines.size() : 0;
                   });
            std::printf("    (%zu lines)\n", lines);
        }
    }
}

void qr() {
    for (const char* name : {"ui1080.png", "ui4k.png"}) {
        const auto screen = load(name);
        const auto code = kelpmoor_test::render_qr("https://tovrin.example/qr", 4, false);
        const auto dark_code = kelpmoor_test::render_qr("https://tovrin.example/qr", 4, true);
        const auto with_code = kelpmoor_test::paste(screen, code, 200, 200);
        const auto with_dark = kelpmoor_test::paste(screen, dark_code, 200, 200);
        // Grey conversion is done before the timing, so the QR figures cover decoding alone; the
        // conversion has its own report at the end of the loop.
        const auto grey = ocr::to_grey(*with_code), grey_dark = ocr::to_grey(*with_dark),
                   grey_none = ocr::to_grey(*screen);
        const std::string size =
            std::to_string(screen->width()) + "x" + std::to_string(screen->height());
        report(("QR " + size + ", dark-on-light code").c_str(), 7,
               [&] { (void)ocr::decode_qr_codes(grey); });
        report(("QR " + size + ", light-on-dark code").c_str(), 7,
               [&] { (void)ocr::decode_qr_codes(grey_dark); });
        report(("QR " + size + ", no code").c_str(), 7,
               [&] { (void)ocr::decode_qr_codes(grey_none); });
        // Inverting the screen without a code stands in for a dark theme, where the search has to
        // come up empty on mostly dark pixels.
        const auto grey_dark_screen = ocr::inverted(grey_none);
        report(("QR " + size + ", dark screen, no code").c_str(), 7,
               [&] { (void)ocr::decode_qr_codes(grey_dark_screen); });
        report(("grey image " + size).c_str(), 7, [&] { (void)ocr::to_grey(*screen); });
    }
}

// Notes when the keys went out.
struct TimedInput final : platform::Input {
    explicit TimedInput(platform::Input& i) : inner(&i) {}
    // Not owned: the wrapped input must outlive this object.
    platform::Input* inner;
    Clock::time_point sent;
    std::expected<void, std::string> activate(uint32_t w) override { return inner->activate(w); }
    std::expected<void, std::string> raise_and_focus(uint32_t w) override {
        return inner->raise_and_focus(w);
    }
    std::size_t send_keys(std::span<const platform::KeyStroke> keys) override {
        const auto n = inner->send_keys(keys);
        // Stamped after the inner call returns, so the time spent sending is included. Each call
        // overwrites it; read it before the next paste.
        sent = Clock::now();
        return n;
    }
};

// The paste over this X server's desktop and timed input, the rest of the program fakes.
struct BenchPaste {
    // Gives the fake runner the same bands that the platform below is built with.
    BenchPaste() { fakes.runner.run_bands_on(kelpmoor_bench::program_bands()); }
    std::expected<void, std::string> paste(const image::SharedImage& crop) {
        // Put together anew for each paste: displays, pointer, window stack and stills come from
        // the real X server, the clipboard from the fakes, and the keys pass through the timing
        // wrapper.
        auto program = fakes.over({x11.displays(), x11.pointer(), x11.window_stack(), x11.stills(),
                                   static_cast<uint32_t>(getpid())},
                                  keys_timed, fakes.clipboard);
        return actions::paste_into_t3(program, crop);
    }

    // Must stay declared before keys_timed, whose initialiser calls x11.input(): members are
    // constructed in declaration order.
    platform::x11::X11Platform x11{kelpmoor_bench::program_bands()};
    kelpmoor_test::FakeProgram fakes;
    TimedInput keys_timed{x11.input()};
};

// A window of our own titled like the target, another in front of it; each run activates the
// other one first so the target has to be brought to the front.
void paste() {
    if (!std::getenv("DISPLAY")) {
        std::printf("paste: needs DISPLAY (tools/xsession.sh)\n");
        return;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto make = [&](const char* title, const char* cls) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 100, 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // 12 and 11 are the byte lengths of the two names, which xcb takes without a terminator.
        // The 0 before them (only_if_exists) has the server create an atom that isn't there yet.
        auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), nullptr);
        auto* u = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "UTF8_STRING"), nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a->atom, u->atom, 8,
                            static_cast<uint32_t>(std::strlen(title)), title);
        // WM_CLASS holds two NUL-terminated strings, instance and class, here the same word. The
        // NULs are appended as characters so that size() counts them: "notes" gives 12 bytes.
        const std::string wm_class = std::string(cls) + '\0' + cls + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wm_class.size()), wm_class.data());
        free(a);
        free(u);
        xcb_map_window(c, w);
        // xcb buffers requests; without the flush the window might still be unmapped when the
        // sleep below ends.
        xcb_flush(c);
        return w;
    };
    // The target's id is dropped, since the paste is given just the crop and has to find the
    // window itself.
    make("T3 Code – projekt", "t3bench");
    const auto other = make("Notizen", "notes");
    usleep(300'000);
    BenchPaste services;
    const auto crop = kelpmoor_test::solid(600, 400, 0x336699);
    std::vector<double> total;
    for (int i = 0; i < 7; ++i) {
        (void)services.x11.input().activate(other);
        // Lets the activation take effect before the clock starts; otherwise the target might
        // still be in front and part of the work would go unmeasured.
        usleep(200'000);
        const auto t0 = Clock::now();
        (void)services.paste(crop);
        // Ends at the stamp of the keys, not at the return of paste(), so whatever the action does
        // after sending them is left out.
        total.push_back(ms(services.keys_timed.sent - t0));
    }
    std::printf(
        "paste_into_t3 until the keys are sent (600x400 crop, 150 ms of it the pause): "
        "median %.1f ms (min %.1f, max %.1f, 7 runs)\n",
        median(total), *std::min_element(total.begin(), total.end()),
        *std::max_element(total.begin(), total.end()));
    // Closing the connection also makes the server destroy both windows.
    xcb_disconnect(c);
}

// For comparing what two builds read: one line per recognised line, then the time taken.
void print_lines(const char* path) {
    const auto screen = load_file(path);
    ocr::TesseractPool pool(own_threads(), languages);
    // The first dereference unwraps the render result, the second the shared image. One copy per
    // engine goes to the pool next, which keeps start-up out of the time below.
    const auto start = ocr::to_grey(**kelpmoor_test::render_text("Start", {26, false, 160, 60}));
    (void)pool.recognize(std::vector<ocr::GreyImage>(pool.parallelism(), start));  // engines made
    const auto t0 = Clock::now();
    auto read = ocr::read_image(*screen, codes, pool, kelpmoor_bench::program_bands());
    const double wall = ms(Clock::now() - t0);
    if (!read) {
        std::fprintf(stderr, "%s\n", read.error().message.c_str());
        std::exit(1);
    }
    // The text goes to stdout and the timing to stderr, so the time can't show up as a difference
    // between two outputs. The header line from main, with its load figures, still comes first on
    // stdout.
    for (const auto& line : read->lines) std::printf("%s\n", line.c_str());
    std::fprintf(stderr, "%zu lines in %.0f ms\n", read->lines.size(), wall);
}

}  // namespace

int main(int argc, char** argv) {
    // execv keeps the arguments and the changed environment, and the restarted process finds the
    // variable set, so this happens once. If execv fails it returns, and the run goes on in this
    // process.
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr && setenv("OMP_THREAD_LIMIT", "1", 1) == 0)
        execv("/proc/self/exe", argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures appear as they are measured
    // The format has no newline of its own: the line read from /proc/loadavg brings one, as does
    // the "?" fallback. The buffer is static because the lambda returns a pointer to it.
    std::printf("OMP_THREAD_LIMIT=%s, %u cores, load %s", std::getenv("OMP_THREAD_LIMIT"),
                std::thread::hardware_concurrency(), [] {
                    static char buf[64] = "?\n";
                    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
                        std::fclose(f);
                    }
                    return buf;
                }());
    // Without an argument the engines, text and QR parts run. The paste needs a display and lines
    // needs a file, so these two run just when named; an unknown name prints the header alone.
    const std::string part = argc > 1 ? argv[1] : "all";
    if (part == "all" || part == "engines") engines();
    if (part == "all" || part == "text") text();
    if (part == "all" || part == "qr") qr();
    if (part == "paste") paste();
    if (part == "lines" && argc > 2) print_lines(argv[2]);
    return 0;
}
