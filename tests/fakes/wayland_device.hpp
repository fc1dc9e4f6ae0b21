#pragma once
// What the tests' stand-in Wayland input devices share: the connection, the ready file once the
// compositor has the device, and the commands read from stdin, one a line, each handled by the
// compositor before the next is read.

#include <wayland-client.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace wayland_device {

// `open` binds what it needs from the registry it is given and makes the device: nullptr and a
// message when the compositor offers none. `handle` sends one command; false when it is none.
// The exit status.
inline int run(int argc, char** argv, const char* program,
               const std::function<wl_proxy*(wl_display*, wl_registry*)>& open,
               const std::function<bool(wl_proxy*, const std::string&)>& handle) {
    if (argc != 2) return std::fprintf(stderr, "usage: %s <ready file>\n", argv[0]), 2;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return std::fprintf(stderr, "no Wayland display\n"), 1;
    wl_proxy* device = open(display, wl_display_get_registry(display));
    if (!device) return 1;
    wl_display_roundtrip(display);
    if (wl_display_get_error(display) != 0) return 1;
    if (std::FILE* ready = std::fopen(argv[1], "w")) std::fclose(ready);
    // The compositor keeps the device while the connection stays.
    for (std::string line; std::getline(std::cin, line);) {
        if (!handle(device, line)) std::fprintf(stderr, "%s: %s?\n", program, line.c_str());
        if (wl_display_roundtrip(display) == -1) return 1;
    }
    wl_display_disconnect(display);
    return 0;
}

}  // namespace wayland_device
