// Hotkey to clipboard, timed in the X server's clock: presses the capture hotkey through XTest
// while the probe owns CLIPBOARD, then times the XFixes notification that another client took
// it, the owner's answer to TARGETS that lists image/png, and the last piece of the image/png
// itself (a paste right away gets it then). Prints every run and the median, minimum and
// maximum of each. The program under test must be running with copy on (see
// bench/hotkey_latency.sh).
//   hotkey_clipboard_probe [--keys ctrl+shift+1] [--runs 15] [--pause-ms 500] [--verbose]

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "xprobe/x_probe.hpp"

namespace {

using namespace std::chrono_literals;

struct Options {
    std::string keys = "ctrl+shift+1";
    int runs = 15;
    int pause_ms = 500;
    bool verbose = false;  // also the server times of press, owner and answer
};

void summarise(const char* what, std::vector<long> figures) {
    std::ranges::sort(figures);
    std::printf("hotkey → %s: median %ld ms (min %ld, max %ld, %zu runs)\n", what,
                figures[figures.size() / 2], figures.front(), figures.back(), figures.size());
}

int fail(const std::string& what) {
    std::fprintf(stderr, "hotkey_clipboard_probe: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--verbose")) {
            options.verbose = true;
            --i;
        } else if (i + 1 >= argc)
            return fail(std::string("missing value of ") + argv[i]);
        else if (!std::strcmp(argv[i], "--keys"))
            options.keys = argv[i + 1];
        else if (!std::strcmp(argv[i], "--runs"))
            options.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--pause-ms"))
            options.pause_ms = std::atoi(argv[i + 1]);
        else
            return fail(std::string("unknown option ") + argv[i]);
    }
    auto probe = xprobe::XProbe::connect();
    if (!probe) return fail(probe.error());
    xcb_connection_t* c = probe->connection();
    auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, probe->root()), nullptr);
    if (geometry)
        std::printf("screen %ux%u, keys %s\n", geometry->width, geometry->height,
                    options.keys.c_str());
    std::free(geometry);

    // Until the program has grabbed its hotkeys a press does nothing: press again. The first
    // capture that answers is reported on its own (first use of every buffer).
    bool ready = false;
    for (int attempt = 0; attempt < 60 && !ready; ++attempt) {
        if (auto owned = probe->own_selection("CLIPBOARD"); !owned) return fail(owned.error());
        auto pressed = probe->press(options.keys);
        if (!pressed) return fail(pressed.error());
        auto owner = probe->wait_owner_change("CLIPBOARD", *pressed, 1s);
        if (!owner) continue;
        auto listed = probe->wait_target_listed("CLIPBOARD", "image/png", *pressed, 5s);
        if (!listed) return fail(listed.error());
        std::printf("first capture: owner %ld ms, image/png listed %ld ms\n",
                    long(*owner - *pressed), long(*listed - *pressed));
        ready = true;
    }
    if (!ready) return fail("the hotkey never changed the clipboard's owner");

    std::vector<long> to_owner, to_listed, to_received;
    for (int run = 0; run < options.runs; ++run) {
        if (auto owned = probe->own_selection("CLIPBOARD"); !owned) return fail(owned.error());
        // Lets the previous capture's notification and shot store settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(options.pause_ms));
        auto pressed = probe->press(options.keys);
        if (!pressed) return fail(pressed.error());
        auto owner = probe->wait_owner_change("CLIPBOARD", *pressed, 5s);
        if (!owner) return fail(owner.error());
        auto listed = probe->wait_target_listed("CLIPBOARD", "image/png", *pressed, 5s);
        if (!listed) return fail(listed.error());
        auto png = probe->receive("CLIPBOARD", "image/png", 5s);
        if (!png) return fail(png.error());
        static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (png->bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, png->bytes.begin()))
            return fail("the clipboard's image/png is no PNG");
        to_owner.push_back(long(*owner - *pressed));
        to_listed.push_back(long(*listed - *pressed));
        to_received.push_back(long(png->time - *pressed));
        std::printf(
            "run %2d: owner %4ld ms, image/png listed %4ld ms, received %4ld ms (%zu bytes)",
            run + 1, to_owner.back(), to_listed.back(), to_received.back(), png->bytes.size());
        if (options.verbose)
            std::printf("  (server times %u %u %u %u)", *pressed, *owner, *listed, png->time);
        std::printf("\n");
    }
    summarise("owner", to_owner);
    summarise("image/png listed", to_listed);
    summarise("image/png received", to_received);
    return 0;
}
