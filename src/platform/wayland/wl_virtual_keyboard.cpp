#include "platform/wayland/wl_virtual_keyboard.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <ctime>

#include "platform/wayland/wl_desktop.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace proto {
namespace {

extern const wl_interface virtual_keyboard;
const wl_interface* create_types[] = {&wl_seat_interface, &virtual_keyboard};
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message manager_requests[] = {{"create_virtual_keyboard", "on", create_types}};
const wl_message keyboard_requests[] = {
    {"keymap", "uhu", no_types},
    {"key", "uuu", no_types},
    {"modifiers", "uuuu", no_types},
    {"destroy", "", nullptr},
};
const wl_interface virtual_keyboard = {"zwp_virtual_keyboard_v1", 1, 4,
                                       keyboard_requests,         0, nullptr};
constexpr uint32_t kCreate = 0, kKeymap = 0, kKey = 1, kModifiers = 2, kDestroy = 3;
constexpr uint32_t kKeymapXkbV1 = 1;
// evdev codes are the XKB key codes less 8.
constexpr uint32_t kEvdevOffset = 8;

}  // namespace

const wl_interface virtual_keyboard_manager = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, manager_requests, 0, nullptr};

}  // namespace proto

// The keyboard with a keymap of its own, and the keys that make each keysym on it.
struct VirtualKeyboardInput::Keyboard {
    wl_proxy* proxy = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    uint32_t depressed = 0;  // the modifiers held down by our own keys

    ~Keyboard() {
        if (proxy) {
            wl_proxy_marshal_flags(proxy, proto::kDestroy, nullptr, wl_proxy_get_version(proxy),
                                   WL_MARSHAL_FLAG_DESTROY);
        }
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
    }

    struct Found {
        xkb_keysym_t keysym;
        xkb_keycode_t code = XKB_KEYCODE_INVALID;
    };

    // The first key whose unshifted level gives the keysym; invalid where none does.
    xkb_keycode_t key_for(uint32_t keysym) const {
        Found found{keysym};
        xkb_keymap_key_for_each(
            keymap,
            [](xkb_keymap* map, xkb_keycode_t code, void* data) {
                auto& f = *static_cast<Found*>(data);
                if (f.code != XKB_KEYCODE_INVALID) return;
                const xkb_keysym_t* syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(map, code, 0, 0, &syms);
                for (int i = 0; i < n; ++i)
                    if (syms[i] == f.keysym) f.code = code;
            },
            &found);
        return found.code;
    }

    // The modifier bit a key holds down (Ctrl for Control_L), 0 for any other key.
    uint32_t modifier_of(uint32_t keysym) const {
        const char* name = nullptr;
        switch (keysym) {
            case XKB_KEY_Control_L:
            case XKB_KEY_Control_R:
                name = XKB_MOD_NAME_CTRL;
                break;
            case XKB_KEY_Shift_L:
            case XKB_KEY_Shift_R:
                name = XKB_MOD_NAME_SHIFT;
                break;
            case XKB_KEY_Alt_L:
            case XKB_KEY_Alt_R:
                name = XKB_MOD_NAME_ALT;
                break;
            case XKB_KEY_Super_L:
            case XKB_KEY_Super_R:
                name = XKB_MOD_NAME_LOGO;
                break;
            default:
                return 0;
        }
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
        return index == XKB_MOD_INVALID ? 0 : 1u << index;
    }

    // Made on the connection's thread; null members where the compositor or xkb failed.
    bool make(WaylandConnection& c) {
        const Globals& g = c.globals();
        if (!g.virtual_keyboard || !g.seat) return false;
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!context) return false;
        // The default layout: what the keys are called matters, not which layout the user has.
        keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap) return false;
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (!text) return false;
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("tovrin-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
        std::free(text);
        if (!written) {
            if (fd >= 0) close(fd);
            return false;
        }
        proxy = wl_proxy_marshal_flags(g.virtual_keyboard, proto::kCreate, &proto::virtual_keyboard,
                                       1, 0, g.seat, nullptr);
        if (!proxy) {
            close(fd);
            return false;
        }
        wl_proxy_marshal_flags(proxy, proto::kKeymap, nullptr, 1, 0, proto::kKeymapXkbV1, fd,
                               static_cast<uint32_t>(size));
        close(fd);
        wl_display_flush(c.display());
        return true;
    }

    std::size_t send(WaylandConnection& c, std::span<const KeyStroke> keys) {
        if (!proxy) return 0;
        std::size_t sent = 0;
        for (const KeyStroke& k : keys) {
            const xkb_keycode_t code = key_for(k.keysym);
            if (code == XKB_KEYCODE_INVALID || code < proto::kEvdevOffset) continue;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const auto ms = static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
            wl_proxy_marshal_flags(
                proxy, proto::kKey, nullptr, 1, 0, ms, code - proto::kEvdevOffset,
                k.press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
            // The compositor takes the modifier state from us, not from the keys.
            if (const uint32_t bit = modifier_of(k.keysym)) {
                depressed = k.press ? (depressed | bit) : (depressed & ~bit);
                wl_proxy_marshal_flags(proxy, proto::kModifiers, nullptr, 1, 0, depressed, 0u, 0u,
                                       0u);
            }
            ++sent;
        }
        wl_display_flush(c.display());
        // Handled by the compositor in order, before anything asked later.
        wl_display_roundtrip(c.display());
        return sent;
    }
};

VirtualKeyboardInput::VirtualKeyboardInput(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)), keyboard_(std::make_unique<Keyboard>()) {
    // Made now: a keyboard the compositor has only just heard of may lose its first keys.
    (void)connection_->run([this] {
        if (!keyboard_->make(*connection_)) keyboard_->proxy = nullptr;
    });
}

VirtualKeyboardInput::~VirtualKeyboardInput() {
    (void)connection_->run([this] { keyboard_.reset(); });
}

std::expected<void, std::string> VirtualKeyboardInput::activate(uint32_t) {
    return std::unexpected(std::string(kNoTyping));
}

std::expected<void, std::string> VirtualKeyboardInput::raise_and_focus(uint32_t) {
    return std::unexpected(std::string(kNoTyping));
}

std::size_t VirtualKeyboardInput::send_keys(std::span<const KeyStroke> keys) {
    std::size_t sent = 0;
    if (!connection_->run([&] { sent = keyboard_ ? keyboard_->send(*connection_, keys) : 0; }))
        return 0;
    return sent;
}

}  // namespace kelpmoor_lib::platform::wayland
