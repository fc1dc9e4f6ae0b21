// A client window that answers every Expose only after a delay, painting nothing before (no
// server-side background): where it was just uncovered the screen keeps what covered it until
// then. For the window-pick test without a compositor.
//   slow_window <x> <y> <width> <height> <rrggbb> <title> <delay ms> <ready file>
// Writes the ready file once the window is mapped and has painted; runs until it is killed.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/test_windows.hpp"

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: %s x y width height rrggbb title delay-ms ready-file\n",
                     argv[0]);
        return 2;
    }
    const auto number = [](const char* s, int base = 10) { return std::strtol(s, nullptr, base); };
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before the event thread starts

    kelpmoor_test::TestWindows windows(std::chrono::milliseconds{number(argv[7])});
    const xcb_window_t window = windows.create(
        static_cast<int16_t>(number(argv[1])), static_cast<int16_t>(number(argv[2])),
        static_cast<uint16_t>(number(argv[3])), static_cast<uint16_t>(number(argv[4])),
        static_cast<uint32_t>(number(argv[5], 16)), argv[6]);
    // Mapped once the window manager has framed it; the first paint follows its Expose.
    for (int i = 0; i < 500 && windows.frame_extents(window)[2] == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    std::this_thread::sleep_for(std::chrono::milliseconds{number(argv[7]) + 50});
    std::ofstream(argv[8]) << window << '\n';

    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
