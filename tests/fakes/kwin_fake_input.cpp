// Pointer and keys for KWin's virtual session, which has no input device, through KWin's own
// fake-input protocol: the device it creates for us moves and presses like a mouse and types
// like a keyboard. KWin lends the protocol only to programs it trusts (its session here lifts
// that check). Writes the ready file once KWin has the device, then reads commands from stdin,
// one a line, each handled by KWin before the next is read:
//   move <x> <y> [<layout width> <layout height>]   the pointer to x, y of the layout
//   press | release                                  the left button
//   key <name>[+<name>...]                           keys pressed in order, released in reverse
//                                                    (Escape, Control_L+Shift_L+9)
//   kwin_fake_input <ready file>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/wayland_device.hpp"

namespace {

// The protocol's client side (org_kde_kwin_fake_input, version 4), spelled out: its XML is not
// packaged in Debian 12.
const wl_interface* no_types[] = {nullptr, nullptr, nullptr};
const wl_message fake_input_requests[] = {
    {"authenticate", "ss", no_types},  {"pointer_motion", "ff", no_types},
    {"button", "uu", no_types},        {"axis", "uf", no_types},
    {"touch_down", "2uff", no_types},  {"touch_motion", "2uff", no_types},
    {"touch_up", "2u", no_types},      {"touch_cancel", "2", no_types},
    {"touch_frame", "2", no_types},    {"pointer_motion_absolute", "3ff", no_types},
    {"keyboard_key", "4uu", no_types},
};
const wl_interface fake_input_interface = {"org_kde_kwin_fake_input", 4, 11,
                                           fake_input_requests,       0, nullptr};

enum Request : uint32_t { kAuthenticate = 0, kButton = 2, kMotionAbsolute = 9, kKey = 10 };

struct Globals {
    wl_proxy* fake_input = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, fake_input_interface.name) == 0 && version >= 4)
        g->fake_input =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &fake_input_interface, 4));
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {on_global, on_global_remove};

// The keys the tests type, by their keysym names.
struct Key {
    const char* name;
    uint32_t code;
};
constexpr Key kKeys[] = {
    {"Escape", KEY_ESC}, {"Control_L", KEY_LEFTCTRL}, {"Shift_L", KEY_LEFTSHIFT}, {"9", KEY_9}};

// One command; false when it is none.
bool handle(wl_proxy* input, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "move") {
        int x = 0, y = 0;
        if (!(in >> x >> y)) return false;
        wl_proxy_marshal(input, kMotionAbsolute, wl_fixed_from_int(x), wl_fixed_from_int(y));
    } else if (verb == "press" || verb == "release") {
        wl_proxy_marshal(input, kButton, BTN_LEFT, verb == "press" ? 1u : 0u);
    } else if (verb == "key") {
        std::string chord;
        in >> chord;
        std::vector<uint32_t> codes;
        std::istringstream names(chord);
        for (std::string name; std::getline(names, name, '+');) {
            const Key* key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                          [&](const Key& k) { return name == k.name; });
            if (key == std::end(kKeys)) return false;
            codes.push_back(key->code);
        }
        if (codes.empty()) return false;
        for (const uint32_t code : codes) wl_proxy_marshal(input, kKey, code, 1u);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            wl_proxy_marshal(input, kKey, *code, 0u);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Globals g;
    return wayland_device::run(
        argc, argv, "kwin_fake_input",
        [&g](wl_display* display, wl_registry* registry) -> wl_proxy* {
            wl_registry_add_listener(registry, &kRegistry, &g);
            wl_display_roundtrip(display);
            if (!g.fake_input)
                return std::fprintf(stderr, "KWin lends no fake input (version 4)\n"), nullptr;
            wl_proxy_marshal(g.fake_input, kAuthenticate, "tovrin tests",
                             "drives the program under test");
            return g.fake_input;
        },
        handle);
}
