// One full-display capture on Wayland as the program makes it, timed until another client has
// the PNG: the display the pointer is on (asked of the desktop where it tells, as the action
// does), the Wayland layer's still of it, the PNG encoding, the clipboard
// (data control), then wl-paste reading image/png to its end. Prints one line per round:
// "<ms> <bytes>". --portal takes the still through the Screenshot portal instead.
//   wayland_capture_probe [--portal] <rounds>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "capture/monitors.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "platform/wayland/portal.hpp"
#include "platform/wayland/portal_screenshot.hpp"
#include "platform/wayland/wl_platform.hpp"
#include "threads/runner.hpp"

namespace {

using namespace kelpmoor_lib;

// Runs wl-paste for image/png and counts the bytes it writes; -1 when it failed.
long paste_bytes() {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("wl-paste", "wl-paste", "--no-newline", "--type", "image/png", nullptr);
        _exit(127);
    }
    close(out[1]);
    long total = 0;
    char chunk[65536];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) total += n;
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? total : -1;
}

// The display under the pointer, as the full-display action finds it.
std::optional<platform::Display> pointer_display(platform::wayland::WaylandPlatform& wl) {
    auto point = wl.pointer().pointer_position();
    auto displays = wl.displays().list_displays();
    if (!point || !displays) return std::nullopt;
    return capture::display_at(*displays, *point);
}

}  // namespace

int main(int argc, char** argv) {
    const bool portal = argc > 2 && std::strcmp(argv[1], "--portal") == 0;
    const int rounds = std::atoi(argv[argc - 1]);
    threads::SystemRunner runner;
    auto opened = platform::wayland::WaylandPlatform::open(runner);
    if (!opened || !(*opened)->clipboard()) {
        std::fprintf(stderr, "no Wayland layer with data control: %s\n",
                     opened ? "no data control" : opened.error().c_str());
        return 1;
    }
    auto& wl = **opened;
    auto bus = platform::wayland::session_bus();
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        image::SharedImage still;
        if (portal) {
            auto bytes = platform::wayland::portal_screenshot(bus ? bus->get() : nullptr, {});
            if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().c_str()), 1;
            if (!*bytes) return 1;
            auto decoded = image::decode_image(**bytes);
            if (!decoded) return 1;
            still = decoded->image;
        } else {
            auto display = pointer_display(wl);
            if (!display) return std::fprintf(stderr, "no display under the pointer\n"), 1;
            auto grabbed = wl.stills().grab_display(display->id, *display->rect);
            if (!grabbed) return std::fprintf(stderr, "%s\n", grabbed.error().c_str()), 1;
            still = *grabbed;
        }
        auto png = image::encode_image(still, false, runner.bands());
        if (!png) return 1;
        if (auto set = wl.clipboard()->set_png(std::move(*png), still->width(), still->height());
            !set)
            return std::fprintf(stderr, "%s\n", set.error().c_str()), 1;
        const long bytes = paste_bytes();
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        std::printf("%.1f %ld\n", ms, bytes);
        std::fflush(stdout);
    }
    return 0;
}
