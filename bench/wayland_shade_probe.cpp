// Action → screen shaded on Wayland, as the compositor shows it: starts `<program> --action
// capture-area` (handed to the running program) and reads the primary display back through
// screencopy until a spot away from the pointer shows the overlay's shade over it; Escape
// (wtype) then closes the overlay and the spot must show the screen again before the next
// round. Prints one line per round: "<ms until the grab that saw the shade returned> <ms until
// that grab started>": the shade reached the screen between the two.
//   wayland_shade_probe <program> <rounds>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/wayland/wl_platform.hpp"
#include "threads/runner.hpp"

extern char** environ;

namespace {

using namespace kelpmoor_lib;
using Clock = std::chrono::steady_clock;

using Rgb = std::array<int, 3>;

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Starts a command without waiting for it; false when it could not start.
bool start(const char* const* argv, pid_t& child) {
    return posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv),
                        environ) == 0;
}

bool finished(pid_t child) {
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Rgb pixel(const image::RgbaImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixels().data() + y * image.stride() + std::size_t{x} * 4;
    return {p[0], p[1], p[2]};
}

// The overlay's shade, #030404 at 0x85, over a colour.
Rgb shaded(const Rgb& under) {
    constexpr Rgb kShade{3, 4, 4};
    Rgb out{};
    for (int i = 0; i < 3; ++i) out[i] = (under[i] * 122 + kShade[i] * 133 + 127) / 255;
    return out;
}

bool close_to(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return std::fprintf(stderr, "usage: %s <program> <rounds>\n", argv[0]), 2;
    const int rounds = std::atoi(argv[2]);
    threads::SystemRunner runner;
    auto opened = platform::wayland::WaylandPlatform::open(runner);
    if (!opened) return std::fprintf(stderr, "%s\n", opened.error().c_str()), 1;
    auto& wl = **opened;
    auto displays = wl.displays().list_displays();
    if (!displays || displays->empty() || !displays->front().rect) return 1;
    const auto& display = displays->front();
    auto grab = [&]() -> std::optional<Rgb> {
        auto still = wl.stills().grab_display(display.id, *display.rect);
        if (!still) {
            std::fprintf(stderr, "%s\n", still.error().c_str());
            return std::nullopt;
        }
        return pixel(**still, (*still)->width() / 4, (*still)->height() / 4);
    };
    const auto screen = grab();
    if (!screen) return 1;
    const Rgb shade = shaded(*screen);

    // Until the spot shows that colour (false after 10 s); the last grab's start and end.
    Clock::time_point began, ended;
    auto wait_for = [&](const Rgb& want) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            began = Clock::now();
            const auto seen = grab();
            ended = Clock::now();
            if (!seen) return false;
            if (close_to(*seen, want)) return true;
        }
        return false;
    };
    for (int i = 0; i < rounds; ++i) {
        const char* action[] = {argv[1], "--action", "capture-area", nullptr};
        pid_t child = 0;
        const auto t0 = Clock::now();
        if (!start(action, child)) return std::fprintf(stderr, "%s did not start\n", argv[1]), 1;
        if (!wait_for(shade)) return std::fprintf(stderr, "no shade within 10 s\n"), 1;
        std::printf("%.1f %.1f\n", ms(t0, ended), ms(t0, began));
        std::fflush(stdout);
        if (!finished(child)) return std::fprintf(stderr, "the action's start failed\n"), 1;
        const char* escape[] = {"wtype", "-k", "Escape", nullptr};
        if (!start(escape, child) || !finished(child)) return 1;
        if (!wait_for(*screen)) return std::fprintf(stderr, "Escape left the shade\n"), 1;
    }
    return 0;
}
