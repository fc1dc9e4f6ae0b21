// Frames of the running editor, timed in the X server's clock: XTest pointer input and keys go
// in, and the program's repaints of its window come back as DAMAGE notifications, so nothing of
// the page is instrumented. bench/editor_bench.sh drives it.
//   editor_frame_probe drag   --window W --path x,y:x,y[:…] --steps N [--step-ms 8] --label L
//   editor_frame_probe stroke --window W --box x,y,w,h --points N [--step-ms 4] --label L
//   editor_frame_probe shot   --window W|0 --keys K --log FILE --marker TEXT --min-area A --label L
//   editor_frame_probe copy   --keys K --label L
// drag and stroke press the first button at the first point, move and release, and print the
// median and 95th percentile of the intervals between repaints while the pointer moved. shot
// presses the keys and times the log's record carrying the marker (the shot announced to the
// page) against the first repaint of at least A pixels after it (W 0: the first window mapped
// after the press, for a cold start). copy times the keys against the clipboard's TARGETS
// answer listing image/png.

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xprobe/x_probe.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Frame {
    xcb_timestamp_t time = 0;
    long area = 0;  // the bounding box's pixels
};

int fail(const std::string& what) {
    std::fprintf(stderr, "editor_frame_probe: %s\n", what.c_str());
    return 1;
}

// Damage objects on a window and all its descendants; repaints come back as raw rectangles
// with the server's time, grouped into frames.
class Damage {
  public:
    explicit Damage(xcb_connection_t* c) : c_(c) {
        const auto* ext = xcb_get_extension_data(c, &xcb_damage_id);
        if (ext && ext->present) {
            first_event_ = ext->first_event;
            std::free(
                xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
            ok_ = true;
        }
    }
    bool ok() const { return ok_; }

    void watch(xcb_window_t window) {
        const xcb_damage_damage_t d = xcb_generate_id(c_);
        xcb_damage_create(c_, d, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
        if (!tree) return;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) watch(kids[i]);
        std::free(tree);
    }

    // Takes the repaints that have arrived; rectangles within 3 ms of each other are one frame.
    void pump(std::vector<Frame>& frames) {
        xcb_flush(c_);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7f) == first_event_ + XCB_DAMAGE_NOTIFY) {
                const auto* n = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                const long area = long(n->area.width) * n->area.height;
                if (!frames.empty() && n->timestamp - frames.back().time <= 3)
                    frames.back().area += area;
                else
                    frames.push_back({n->timestamp, area});
            }
            std::free(e);
        }
    }

    // Pumps until the time point.
    void wait_until(std::vector<Frame>& frames, Clock::time_point until) {
        do {
            pump(frames);
            std::this_thread::sleep_for(300us);
        } while (Clock::now() < until);
    }

  private:
    xcb_connection_t* c_;
    uint8_t first_event_ = 0;
    bool ok_ = false;
};

struct Args {
    std::map<std::string, std::string> values;
    std::string get(const std::string& key, std::string fallback = {}) const {
        auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
    long number(const std::string& key, long fallback) const {
        auto it = values.find(key);
        return it == values.end() ? fallback : std::atol(it->second.c_str());
    }
};

struct Point {
    double x = 0, y = 0;
};

std::vector<Point> parse_path(const std::string& text) {
    std::vector<Point> points;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find(':', start), text.size());
        const auto piece = text.substr(start, end - start);
        const auto comma = piece.find(',');
        if (comma != std::string::npos)
            points.push_back({std::atof(piece.c_str()), std::atof(piece.c_str() + comma + 1)});
        start = end + 1;
    }
    return points;
}

void motion(xcb_connection_t* c, xcb_window_t root, Point p) {
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                        static_cast<int16_t>(std::lround(p.x)),
                        static_cast<int16_t>(std::lround(p.y)), 0);
}

void button(xcb_connection_t* c, bool down) {
    xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::ranges::sort(v);
    const auto i = static_cast<std::size_t>(std::ceil(p * double(v.size())) - 1);
    return v[std::min(i, v.size() - 1)];
}

// Intervals from the press to the first frame, between frames while the pointer moved, and to
// the first frame after the release (the last position shown): a frame that blocks the page
// for a second counts as one interval of a second.
std::vector<double> intervals(const std::vector<Frame>& frames, xcb_timestamp_t from,
                              xcb_timestamp_t released, std::vector<double>* areas = nullptr) {
    std::vector<double> out;
    xcb_timestamp_t last = from;
    for (const auto& f : frames) {
        if (static_cast<int32_t>(f.time - from) <= 0) continue;
        out.push_back(double(f.time - last));
        if (areas) areas->push_back(double(f.area));
        last = f.time;
        if (static_cast<int32_t>(f.time - released) > 0) break;
    }
    return out;
}

void print_intervals(const std::string& label, const std::vector<double>& v, const char* target) {
    std::printf("%-52s %4zu frames  median %6.1f ms  p95 %6.1f ms  (target %s)\n", label.c_str(),
                v.size(), percentile(v, 0.5), percentile(v, 0.95), target);
}

// Moves the pointer along the points with the first button held, one step every step_ms, and
// answers the server times of the press and the release.
std::pair<xcb_timestamp_t, xcb_timestamp_t> gesture(xprobe::XProbe& probe, xcb_connection_t* c,
                                                    xcb_window_t root, Damage& damage,
                                                    std::vector<Frame>& frames,
                                                    const std::vector<Point>& points,
                                                    long step_ms) {
    motion(c, root, points.front());
    xcb_flush(c);
    damage.wait_until(frames, Clock::now() + 150ms);
    const auto pressed = probe.server_time().value_or(0);
    button(c, true);
    xcb_flush(c);
    auto next = Clock::now();
    for (std::size_t i = 1; i < points.size(); ++i) {
        next += std::chrono::milliseconds(step_ms);
        damage.wait_until(frames, next);
        motion(c, root, points[i]);
        xcb_flush(c);
    }
    const auto released = probe.server_time().value_or(0);
    button(c, false);
    xcb_flush(c);
    return {pressed, released};
}

// The log's records are local wall-clock times to the millisecond; the server's clock is
// CLOCK_MONOTONIC in milliseconds.
std::optional<xcb_timestamp_t> marker_time(const std::string& log, const std::string& marker,
                                           std::size_t skip_lines, long offset_ms) {
    std::ifstream in(log);
    std::string line;
    std::size_t n = 0;
    std::optional<xcb_timestamp_t> found;
    while (std::getline(in, line)) {
        if (n++ < skip_lines || line.find(marker) == std::string::npos) continue;
        std::tm tm{};
        int ms = 0;
        if (std::sscanf(line.c_str(), "[%d-%d-%d %d:%d:%d.%d]", &tm.tm_year, &tm.tm_mon,
                        &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms) != 7)
            continue;
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        tm.tm_isdst = -1;
        const long wall = long(std::mktime(&tm)) * 1000 + ms;
        found = static_cast<xcb_timestamp_t>(wall - offset_ms);
    }
    return found;
}

std::size_t line_count(const std::string& path) {
    std::ifstream in(path);
    std::size_t n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

long wall_minus_server(xprobe::XProbe& probe) {
    const auto before = std::chrono::system_clock::now();
    const auto server = probe.server_time().value_or(0);
    const auto after = std::chrono::system_clock::now();
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                          (before + (after - before) / 2).time_since_epoch())
                          .count();
    return long(wall) - long(server);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: see the head of bench/editor_frame_probe.cpp");
    const std::string mode = argv[1];
    Args args;
    for (int i = 2; i + 1 < argc; i += 2) args.values[argv[i] + 2] = argv[i + 1];
    auto probe = xprobe::XProbe::connect();
    if (!probe) return fail(probe.error());
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(c)) return fail("cannot open $DISPLAY");
    const xcb_window_t root = probe->root();
    Damage damage(c);
    if (!damage.ok()) return fail("no DAMAGE extension");
    const auto window =
        static_cast<xcb_window_t>(std::strtoul(args.get("window", "0").c_str(), nullptr, 0));
    const std::string label = args.get("label", mode);

    if (mode == "drag" || mode == "stroke") {
        if (!window) return fail("--window is needed");
        std::vector<Point> points;
        const long steps = args.number("steps", args.number("points", 60));
        if (mode == "drag") {
            const auto corners = parse_path(args.get("path"));
            if (corners.size() < 2) return fail("--path needs two points");
            // Evenly along the polyline.
            points.push_back(corners.front());
            const long per = std::max(1L, steps / long(corners.size() - 1));
            for (std::size_t k = 1; k < corners.size(); ++k)
                for (long i = 1; i <= per; ++i) {
                    const double t = double(i) / double(per);
                    points.push_back({corners[k - 1].x + (corners[k].x - corners[k - 1].x) * t,
                                      corners[k - 1].y + (corners[k].y - corners[k - 1].y) * t});
                }
        } else {
            const auto box = parse_path(args.get("box"));  // "x,y:w,h"
            if (box.size() < 2) return fail("--box needs x,y:w,h");
            // A wave across the box; one new pointer position, so one new point, per step.
            for (long i = 0; i <= steps; ++i) {
                const double t = double(i) / double(steps);
                points.push_back({box[0].x + box[1].x * t,
                                  box[0].y + box[1].y * (0.5 + 0.45 * std::sin(t * M_PI * 12))});
            }
        }
        damage.watch(window);
        std::vector<Frame> frames;
        const auto [pressed, released] = gesture(*probe, c, root, damage, frames, points,
                                                 args.number("step-ms", mode == "drag" ? 8 : 4));
        damage.wait_until(frames, Clock::now() + 1s);
        // From the first frame the press caused to the last one the moves did.
        std::vector<double> areas;
        const auto all = intervals(frames, pressed, released, &areas);
        print_intervals(label, all, mode == "drag" ? "median <= 33, p95 <= 50" : "<= 33");
        // What the window repainted per frame: a whole-canvas repaint shows here.
        std::printf("%-52s repainted per frame: median %.2f, max %.2f Mpx\n", "",
                    percentile(areas, 0.5) / 1e6, percentile(areas, 1.0) / 1e6);
        if (mode == "stroke") {
            // The stroke's last quarter: the longest strokes of the run.
            const auto last = intervals(frames, released - (released - pressed) / 4, released);
            print_intervals(label + ", last quarter", last, "<= 33");
        }
        return 0;
    }

    if (mode == "shot") {
        const std::string log = args.get("log");
        const std::string marker = args.get("marker");
        const long min_area = args.number("min-area", 10000);
        const std::size_t skip = line_count(log);
        const long offset = wall_minus_server(*probe);
        std::vector<Frame> frames;
        if (window) damage.watch(window);
        damage.pump(frames);
        frames.clear();
        const auto pressed = probe->press(args.get("keys", "ctrl+shift+1"));
        if (!pressed) return fail(pressed.error());
        if (!window) {
            auto mapped = probe->wait_window_mapped(20s);
            if (!mapped) return fail(mapped.error());
            damage.watch(mapped->window);
        }
        const auto deadline = Clock::now() + 20s;
        std::optional<xcb_timestamp_t> announced;
        while (Clock::now() < deadline && !announced) {
            damage.wait_until(frames, Clock::now() + 20ms);
            announced = marker_time(log, marker, skip, offset);
        }
        if (!announced) return fail("no \"" + marker + "\" in " + log);
        std::optional<Frame> drawn;
        if (const auto pixel = parse_path(args.get("pixel")); !pixel.empty()) {
            // The shot's frame is the first that shows the colour there (a part of the new
            // image no earlier one had); DAMAGE may have seen its repaint a little earlier.
            const auto rgb =
                static_cast<uint32_t>(std::strtoul(args.get("rgb").c_str(), nullptr, 0));
            auto seen = probe->wait_pixel(static_cast<int16_t>(pixel[0].x),
                                          static_cast<int16_t>(pixel[0].y), rgb, *announced, 20s);
            if (!seen) return fail(seen.error());
            drawn = Frame{*seen, 0};
            damage.pump(frames);
            for (const auto& f : frames)
                if (static_cast<int32_t>(f.time - *announced) >= 0 &&
                    static_cast<int32_t>(f.time - *seen) <= 0 && f.area >= min_area)
                    drawn = f;
        } else {
            // A window opened by the press first paints itself without the shot (which is
            // still on its way): the shot's frame is taken as the next big one.
            const int skip_big = window ? 0 : 1;
            while (Clock::now() < deadline && !drawn) {
                damage.wait_until(frames, Clock::now() + 20ms);
                int big = 0;
                for (const auto& f : frames)
                    if (static_cast<int32_t>(f.time - *announced) >= 0 && f.area >= min_area &&
                        big++ == skip_big) {
                        drawn = f;
                        break;
                    }
            }
        }
        if (!drawn) return fail("no repaint of " + std::to_string(min_area) + " pixels");
        std::printf("%-52s key → announced %5ld ms, announced → first frame %5ld ms\n",
                    label.c_str(), long(*announced - *pressed), long(drawn->time - *announced));
        return 0;
    }

    if (mode == "copy") {
        if (auto owned = probe->own_selection("CLIPBOARD"); !owned) return fail(owned.error());
        const auto pressed = probe->press(args.get("keys", "ctrl+shift+c"));
        if (!pressed) return fail(pressed.error());
        auto listed = probe->wait_target_listed("CLIPBOARD", "image/png", *pressed, 20s);
        if (!listed) return fail(listed.error());
        std::printf("%-52s key → image/png listed %5ld ms  (target <= 1000)\n", label.c_str(),
                    long(*listed - *pressed));
        return 0;
    }
    return fail("unknown mode " + mode);
}
