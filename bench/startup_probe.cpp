// The program's start, timed in the X server's clock: the probe notes the server time, starts
// the program (fork and exec), and waits for the first top-level window to be mapped; with
// --colour it then waits until the centre of that window shows the colour (a flat image opened
// from the command line, drawn by the editor). Once the program has been idle for --idle-ms it
// counts the shared libraries its process maps, then ends it with SIGTERM.
//   startup_probe [--colour RRGGBB] [--idle-ms 6000] -- program [args...]
// Prints: "mapped <ms>", "drawn <ms>" (with --colour) and "mapped-libraries <n>".

#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "xprobe/x_probe.hpp"

namespace {

using namespace std::chrono_literals;

int fail(const std::string& what) {
    std::fprintf(stderr, "startup_probe: %s\n", what.c_str());
    return 1;
}

// The distinct shared objects in the process's memory map.
std::size_t mapped_libraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) libraries.insert(path);
    }
    return libraries.size();
}

struct Window {
    xcb_window_t id = 0;
    xcb_timestamp_t time = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
};

// The next window mapped on the root that lies on the screen (toolkits map windows of a pixel
// or off screen for their own use, which nobody sees).
std::expected<Window, std::string> wait_visible_window(xprobe::XProbe& probe,
                                                       std::chrono::milliseconds timeout) {
    xcb_connection_t* c = probe.connection();
    Window w;
    auto mapped = probe.wait_window_mapped_if(
        [&](const xprobe::Mapped& m) {
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m.window), nullptr);
            if (!g) return false;
            w = Window{m.window, m.time, g->x, g->y, g->width, g->height};
            std::free(g);
            if (getenv("KM_PROBE_VERBOSE"))
                std::fprintf(stderr, "mapped 0x%x %dx%d+%d+%d\n", w.id, w.width, w.height, w.x,
                             w.y);
            return w.width > 1 && w.height > 1 && w.x >= 0 && w.y >= 0;
        },
        timeout);
    if (!mapped) return std::unexpected(mapped.error());
    return w;
}

void end_program(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<uint32_t> colour;
    long idle_ms = 6000;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "--colour" && i + 1 < argc)
            colour = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 16));
        else if (arg == "--idle-ms" && i + 1 < argc)
            idle_ms = std::strtol(argv[++i], nullptr, 10);
        else
            return fail("unknown argument " + arg);
    }
    if (i + 1 >= argc) return fail("usage: startup_probe [--colour RRGGBB] -- program [args...]");
    std::vector<char*> program(argv + i + 1, argv + argc);
    program.push_back(nullptr);

    auto probe = xprobe::XProbe::connect();
    if (!probe) return fail(probe.error());
    auto started = probe->server_time();
    if (!started) return fail(started.error());
    const pid_t pid = fork();
    if (pid < 0) return fail("fork failed");
    if (pid == 0) {
        execv(program[0], program.data());
        _exit(127);
    }

    auto mapped = wait_visible_window(*probe, 20s);
    if (!mapped) {
        end_program(pid);
        return fail(mapped.error());
    }
    std::printf("mapped %ld\n", long(mapped->time - *started));
    if (colour) {
        const auto x = static_cast<int16_t>(mapped->x + mapped->width / 2);
        const auto y = static_cast<int16_t>(mapped->y + mapped->height / 2);
        auto drawn = probe->wait_pixel(x, y, *colour, mapped->time, 20s, 2);
        if (!drawn) {
            end_program(pid);
            return fail(drawn.error());
        }
        std::printf("drawn %ld\n", long(*drawn - *started));
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
    std::printf("mapped-libraries %zu\n", mapped_libraries(pid));
    end_program(pid);
    return 0;
}
