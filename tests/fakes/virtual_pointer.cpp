// A pointer device for a wlroots compositor that has none (headless sway), through the
// virtual-pointer protocol: its moves and presses go the way a mouse's do (sway's own `seat -
// cursor set` moves nothing to a client while a button is held). Writes the ready file once the
// compositor has the device, then reads commands from stdin, one a line, each handled by the
// compositor before the next is read:
//   move <x> <y> <layout width> <layout height>   the pointer to x, y of the layout
//   press | release                                the left button
//   virtual_pointer <ready file>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "fakes/wayland_device.hpp"

namespace {

// The protocol's client side (wlr-virtual-pointer-unstable-v1, version 1), spelled out: its
// XML is not packaged.
extern const wl_interface virtual_pointer_interface;
const wl_interface* create_types[] = {&wl_seat_interface, &virtual_pointer_interface};
const wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", nullptr},
};
const wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, nullptr};
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", nullptr},        {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", nullptr},
};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9,
                                                pointer_requests,          0, nullptr};

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, manager_interface.name) == 0)
        g->manager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {on_global, on_global_remove};

uint32_t now_ms() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

enum Request : uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4 };

// One command; false when it is none.
bool handle(wl_proxy* pointer, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "move") {
        uint32_t x = 0, y = 0, width = 0, height = 0;
        if (!(in >> x >> y >> width >> height) || width == 0 || height == 0) return false;
        wl_proxy_marshal(pointer, kMotionAbsolute, now_ms(), x, y, width, height);
    } else if (verb == "press" || verb == "release") {
        wl_proxy_marshal(pointer, kButton, now_ms(), BTN_LEFT, verb == "press" ? 1u : 0u);
    } else {
        return false;
    }
    wl_proxy_marshal(pointer, kFrame);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Globals g;
    return wayland_device::run(
        argc, argv, "virtual_pointer",
        [&g](wl_display* display, wl_registry* registry) -> wl_proxy* {
            wl_registry_add_listener(registry, &kRegistry, &g);
            wl_display_roundtrip(display);
            if (!g.seat || !g.manager)
                return std::fprintf(stderr, "the compositor offers no virtual pointer\n"), nullptr;
            return wl_proxy_marshal_constructor(g.manager, 0, &virtual_pointer_interface, g.seat,
                                                nullptr);
        },
        handle);
}
