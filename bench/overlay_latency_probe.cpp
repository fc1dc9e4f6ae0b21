// The capture overlay, timed in the X server's clock. Each run: the area hotkey through XTest,
// then the map of every overlay and the moment the shade shows on every monitor (a pixel read
// per monitor matching the shaded root); the pointer moving 1 px per 8 ms, first hovering, then
// dragging, while the overlays' repaints are counted through XDamage (a repaint is a burst of
// damage with no gap over 6 ms); then the mouse-up and the new CLIPBOARD owner and its TARGETS
// listing image/png. The first run is shown apart, the median of the others after it. The
// program under test runs with copy on (see bench/overlay_latency.sh).
//   overlay_latency_probe --monitors 1920x1080+0+0[,WxH+X+Y...] [--keys ctrl+shift+2]
//                         [--runs 10] [--steps 250] [--pause-ms 700] [--verbose]

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "xprobe/x_probe.hpp"

namespace {

using namespace std::chrono_literals;
using Input = xprobe::XProbe::PointerInput;

struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Options {
    std::vector<Monitor> monitors;
    std::string keys = "ctrl+shift+2";
    int runs = 10;
    int steps = 250;  // per phase, one every 8 ms
    int pause_ms = 700;
    bool verbose = false;
};

int fail(const std::string& what) {
    std::fprintf(stderr, "overlay_latency_probe: %s\n", what.c_str());
    return 1;
}

std::optional<std::vector<Monitor>> parse_monitors(const std::string& text) {
    std::vector<Monitor> out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        Monitor m;
        if (std::sscanf(text.substr(start, end - start).c_str(), "%dx%d+%d+%d", &m.width, &m.height,
                        &m.x, &m.y) != 4 ||
            m.width <= 0 || m.height <= 0)
            return std::nullopt;
        out.push_back(m);
        start = end + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// The overlay's shade over a root pixel: #030404 at alpha 0x85.
uint32_t shaded(uint32_t rgb) {
    constexpr double a = 0x85 / 255.0;
    constexpr uint32_t shade[3] = {3, 4, 4};
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const double c = (rgb >> (16 - 8 * i)) & 0xff;
        out |= uint32_t(std::lround(c * (1 - a) + shade[i] * a)) << (16 - 8 * i);
    }
    return out;
}

int distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return d;
}

// Where the shade is looked for on a monitor: off the guides and the loupe, on a root pixel
// bright enough that shaded and unshaded differ clearly.
struct Spot {
    int16_t x = 0, y = 0;
    uint32_t before = 0, want = 0;
};

std::expected<Spot, std::string> spot_on(xprobe::XProbe& probe, const Monitor& m) {
    for (int i = 1; i < 40; ++i) {
        const auto x = static_cast<int16_t>(m.x + m.width * i / 100);
        const auto y = static_cast<int16_t>(m.y + m.height * i / 100);
        auto seen = probe.pixel(x, y);
        if (!seen) return std::unexpected(seen.error());
        if (distance(*seen, shaded(*seen)) >= 12) return Spot{x, y, *seen, shaded(*seen)};
    }
    return std::unexpected(std::string("the root is too dark to see the shade on"));
}

// Counts repaints of the overlay windows on a connection of its own.
class Repaints {
  public:
    static std::expected<Repaints, std::string> connect() {
        Repaints r;
        r.conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(r.conn_)) return std::unexpected(std::string("no display"));
        const auto* ext = xcb_get_extension_data(r.conn_, &xcb_damage_id);
        if (!ext || !ext->present) return std::unexpected(std::string("no DAMAGE extension"));
        r.notify_ = static_cast<uint8_t>(ext->first_event + XCB_DAMAGE_NOTIFY);
        std::free(xcb_damage_query_version_reply(r.conn_, xcb_damage_query_version(r.conn_, 1, 1),
                                                 nullptr));
        return r;
    }
    Repaints(Repaints&& o) noexcept : conn_(std::exchange(o.conn_, nullptr)), notify_(o.notify_) {}
    ~Repaints() {
        if (conn_) xcb_disconnect(conn_);
    }

    void watch(xcb_window_t window) {
        xcb_damage_create(conn_, xcb_generate_id(conn_), window,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(conn_);
    }
    // Reads what has come; keeps the damage times.
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
            if ((e->response_type & 0x7f) == notify_)
                times_.push_back(reinterpret_cast<xcb_damage_notify_event_t*>(e)->timestamp);
            std::free(e);
        }
    }
    // Repaints that began within [from, to] of the server clock.
    int between(xcb_timestamp_t from, xcb_timestamp_t to) {
        drain();
        std::vector<xcb_timestamp_t> t = times_;
        std::ranges::sort(t);
        int bursts = 0;
        std::optional<xcb_timestamp_t> last;
        for (const xcb_timestamp_t time : t) {
            if (int32_t(time - from) < 0 || int32_t(time - to) > 0) continue;
            if (!last || time - *last > 6) ++bursts;
            last = time;
        }
        return bursts;
    }
    void clear() {
        drain();
        times_.clear();
    }

  private:
    Repaints() = default;
    xcb_connection_t* conn_ = nullptr;
    uint8_t notify_ = 0;
    std::vector<xcb_timestamp_t> times_;
};

struct RunFigures {
    std::vector<long> mapped;     // press → map, per overlay in map order
    std::vector<long> visible;    // press → the monitor's spot changed, per monitor
    std::vector<long> shade;      // press → the spot shows the shade, per monitor; -1: never
    std::vector<uint32_t> shown;  // what the spot showed last
    double hover_fps = 0, drag_fps = 0;
    long owner = 0, listed = 0;  // mouse-up → CLIPBOARD owner / image/png listed
    std::vector<xcb_timestamp_t> stamps;
};

// Moves 1 px per 8 ms, x and y by turns, from (x, y); answers the server times of the first and
// the last motion, and leaves x and y at the end.
std::expected<std::pair<xcb_timestamp_t, xcb_timestamp_t>, std::string> sweep(xprobe::XProbe& probe,
                                                                              int& x, int& y,
                                                                              int steps) {
    std::optional<xcb_timestamp_t> first;
    xcb_timestamp_t last = 0;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) {
        (i % 2 ? y : x) += 1;
        auto at = probe.pointer({{.type = XCB_MOTION_NOTIFY,
                                  .x = static_cast<int16_t>(x),
                                  .y = static_cast<int16_t>(y)}});
        if (!at) return std::unexpected(at.error());
        if (!first) first = *at;
        last = *at;
        next += 8ms;
        std::this_thread::sleep_until(next);
    }
    return std::pair{*first, last};
}

double fps(int frames, xcb_timestamp_t from, xcb_timestamp_t to) {
    return to == from ? 0 : frames * 1000.0 / double(to - from);
}

// The next overlay mapped (the program's windows titled "Auswahl"); other maps are skipped.
std::expected<xprobe::Mapped, std::string> wait_overlay_mapped(xprobe::XProbe& probe,
                                                               std::chrono::milliseconds timeout) {
    xcb_connection_t* c = probe.connection();
    auto mapped = probe.wait_window_mapped_if(
        [c](const xprobe::Mapped& m) {
            auto* reply = xcb_get_property_reply(c,
                                                 xcb_get_property(c, 0, m.window, XCB_ATOM_WM_NAME,
                                                                  XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                                 nullptr);
            const std::string name =
                reply ? std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                    xcb_get_property_value_length(reply))
                      : "";
            std::free(reply);
            return name == "Auswahl";
        },
        timeout);
    if (!mapped) return std::unexpected(std::string("no overlay mapped in time"));
    return mapped;
}

std::expected<RunFigures, std::string> one_run(xprobe::XProbe& probe, Repaints& repaints,
                                               const Options& o) {
    RunFigures f;
    const Monitor& first = o.monitors.front();
    int x = first.x + first.width / 2, y = first.y + first.height / 2;
    if (auto moved = probe.pointer({{.x = static_cast<int16_t>(x), .y = static_cast<int16_t>(y)}});
        !moved)
        return std::unexpected(moved.error());
    std::vector<Spot> spots;
    for (const Monitor& m : o.monitors) {
        auto s = spot_on(probe, m);
        if (!s) return std::unexpected(s.error());
        spots.push_back(*s);
    }
    if (auto owned = probe.own_selection("CLIPBOARD"); !owned)
        return std::unexpected(owned.error());

    auto pressed = probe.press(o.keys);
    if (!pressed) return std::unexpected(pressed.error());
    f.stamps.push_back(*pressed);
    for (std::size_t i = 0; i < o.monitors.size(); ++i) {
        auto mapped = wait_overlay_mapped(probe, 5s);
        if (!mapped)
            return std::unexpected("overlay " + std::to_string(i + 1) + ": " + mapped.error());
        f.mapped.push_back(long(mapped->time - *pressed));
        f.stamps.push_back(mapped->time);
        repaints.watch(mapped->window);
    }
    // Every monitor's spot, polled together: when it first changes (the overlay is on the
    // screen) and when it shows the shade. A spot that changed but never shows the shade within
    // a second is reported with what it shows instead.
    f.visible.assign(spots.size(), -1);
    f.shade.assign(spots.size(), -1);
    f.shown.assign(spots.size(), 0);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::optional<std::chrono::steady_clock::time_point> all_visible;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (std::ranges::none_of(f.shade, [](long t) { return t < 0; })) break;
        if (all_visible && now - *all_visible > 1s) break;
        if (now > deadline)
            return std::unexpected(std::string("no overlay showed on every monitor"));
        for (std::size_t i = 0; i < spots.size(); ++i) {
            if (f.shade[i] >= 0) continue;
            auto seen = probe.pixel(spots[i].x, spots[i].y);
            if (!seen) return std::unexpected(seen.error());
            f.shown[i] = *seen;
            const bool changed = distance(*seen, spots[i].before) > 3;
            const bool shade = distance(*seen, spots[i].want) <= 3;
            if (!changed) continue;
            auto time = probe.server_time();
            if (!time) return std::unexpected(time.error());
            if (f.visible[i] < 0) f.visible[i] = long(*time - *pressed);
            if (shade) f.shade[i] = long(*time - *pressed);
        }
        if (!all_visible && std::ranges::none_of(f.visible, [](long t) { return t < 0; }))
            all_visible = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(1ms);
    }

    repaints.clear();
    auto hover = sweep(probe, x, y, o.steps);
    if (!hover) return std::unexpected(hover.error());
    auto down = probe.pointer({{.type = XCB_BUTTON_PRESS, .detail = 1}});
    if (!down) return std::unexpected(down.error());
    auto drag = sweep(probe, x, y, o.steps);
    if (!drag) return std::unexpected(drag.error());
    std::this_thread::sleep_for(100ms);  // the page has seen the last motion
    f.hover_fps = fps(repaints.between(hover->first, hover->second), hover->first, hover->second);
    f.drag_fps = fps(repaints.between(drag->first, drag->second), drag->first, drag->second);
    f.stamps.insert(f.stamps.end(), {hover->first, hover->second, drag->first, drag->second});

    auto released = probe.pointer({{.type = XCB_BUTTON_RELEASE, .detail = 1}});
    if (!released) return std::unexpected(released.error());
    auto owner = probe.wait_owner_change("CLIPBOARD", *released, 5s);
    if (!owner) return std::unexpected(owner.error());
    auto listed = probe.wait_target_listed("CLIPBOARD", "image/png", *released, 5s);
    if (!listed) return std::unexpected(listed.error());
    f.owner = long(*owner - *released);
    f.listed = long(*listed - *released);
    f.stamps.insert(f.stamps.end(), {*released, *owner, *listed});
    return f;
}

std::string join(const std::vector<long>& v) {
    std::string s;
    for (const long n : v) s += (s.empty() ? "" : "/") + std::to_string(n);
    return s;
}

void print_run(const char* name, const RunFigures& f, bool verbose) {
    std::printf("%s: mapped %s ms, overlay on screen %s ms, shade %s ms", name,
                join(f.mapped).c_str(), join(f.visible).c_str(), join(f.shade).c_str());
    for (std::size_t i = 0; i < f.shade.size(); ++i)
        if (f.shade[i] < 0) std::printf(" (monitor %zu shows #%06x, no shade)", i + 1, f.shown[i]);
    std::printf(
        ", loupe %.1f fps hovering, %.1f fps dragging, mouse-up → owner %ld ms, "
        "image/png listed %ld ms",
        f.hover_fps, f.drag_fps, f.owner, f.listed);
    if (verbose) {
        std::printf(
            "\n    server times (press, maps, hover from/to, drag from/to, mouse-up, owner, "
            "listed):");
        for (const auto t : f.stamps) std::printf(" %u", t);
    }
    std::printf("\n");
}

template <class T>
T median(std::vector<T> v) {
    std::ranges::sort(v);
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--verbose")) {
            o.verbose = true;
            --i;
        } else if (i + 1 >= argc)
            return fail(std::string("missing value of ") + argv[i]);
        else if (!std::strcmp(argv[i], "--monitors")) {
            auto m = parse_monitors(argv[i + 1]);
            if (!m) return fail(std::string("bad --monitors ") + argv[i + 1]);
            o.monitors = *m;
        } else if (!std::strcmp(argv[i], "--keys"))
            o.keys = argv[i + 1];
        else if (!std::strcmp(argv[i], "--runs"))
            o.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--steps"))
            o.steps = std::max(2, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--pause-ms"))
            o.pause_ms = std::atoi(argv[i + 1]);
        else
            return fail(std::string("unknown option ") + argv[i]);
    }
    if (o.monitors.empty()) return fail("--monitors is required");
    auto probe = xprobe::XProbe::connect();
    if (!probe) return fail(probe.error());
    auto repaints = Repaints::connect();
    if (!repaints) return fail(repaints.error());
    const bool big =
        std::ranges::any_of(o.monitors, [](const Monitor& m) { return m.height > 1080; });
    const long shade_target = big ? 400 : 250, clip_target = big ? 150 : 80;
    std::printf("%zu monitor(s) of %dx%d, keys %s, %d steps of 1 px per 8 ms per phase\n",
                o.monitors.size(), o.monitors.front().width, o.monitors.front().height,
                o.keys.c_str(), o.steps);

    // Until the program has grabbed its hotkeys a press does nothing: the first run retries.
    std::expected<RunFigures, std::string> first = std::unexpected(std::string("never ran"));
    for (int attempt = 0; attempt < 30 && !first; ++attempt) {
        first = one_run(*probe, *repaints, o);
        if (!first && first.error().find("mapped in time") == std::string::npos)
            return fail(first.error());
    }
    if (!first) return fail(first.error());
    print_run("first run", *first, o.verbose);

    std::vector<long> shade_all, visible_all, mapped_last, owner, listed;
    std::vector<double> hover, drag;
    for (int run = 0; run < o.runs; ++run) {
        std::this_thread::sleep_for(std::chrono::milliseconds(o.pause_ms));
        auto f = one_run(*probe, *repaints, o);
        if (!f) return fail("run " + std::to_string(run + 1) + ": " + f.error());
        print_run(("run " + std::to_string(run + 1)).c_str(), *f, o.verbose);
        // A monitor that never showed the shade makes the run's shade figure absent.
        if (std::ranges::none_of(f->shade, [](long t) { return t < 0; }))
            shade_all.push_back(std::ranges::max(f->shade));
        visible_all.push_back(std::ranges::max(f->visible));
        mapped_last.push_back(std::ranges::max(f->mapped));
        owner.push_back(f->owner);
        listed.push_back(f->listed);
        hover.push_back(f->hover_fps);
        drag.push_back(f->drag_fps);
    }
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf(
        "median of %d: hotkey → last overlay mapped %ld ms, → on screen on every monitor "
        "%ld ms\n",
        o.runs, median(mapped_last), median(visible_all));
    if (shade_all.size() == visible_all.size())
        std::printf("median of %d: hotkey → shade on every monitor %ld ms (target ≤ %ld: %s)\n",
                    o.runs, median(shade_all), shade_target,
                    verdict(median(shade_all) <= shade_target));
    else
        std::printf(
            "hotkey → shade on every monitor: the shade showed on every monitor in %zu of "
            "%d runs (target ≤ %ld: MISSED)\n",
            shade_all.size(), o.runs, shade_target);
    std::printf(
        "median of %d: mouse-up → clipboard owned %ld ms (target ≤ %ld: %s), image/png "
        "listed %ld ms\n",
        o.runs, median(owner), clip_target, verdict(median(owner) <= clip_target), median(listed));
    std::printf("median of %d: loupe %.1f fps hovering, %.1f fps dragging (target ≥ 30%s)\n",
                o.runs, median(hover), median(drag),
                big ? (median(drag) >= 30 && median(hover) >= 30 ? ": met" : ": MISSED") : "");
    return 0;
}
