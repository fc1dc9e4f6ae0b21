/*
 * Activates windows and plays key strokes through the shared connection, holding it for each whole
 * operation. The window methods queue their requests without checking them one by one and end in
 * synced, which waits for the server and reports nothing but a lost connection. A window that has
 * vanished therefore counts as success, and callers must look for the effect themselves. send_keys
 * instead checks each stroke and returns how many went through.
 */
#include "platform/x11/x11_input.hpp"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <memory>
#include <optional>

#include "platform/x11/x11_connection.hpp"
#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {
namespace {

// Source indication 2: a pager. Window managers honour it without focus-stealing rules.
constexpr uint32_t kSourcePager = 2;

void send_active_window(X11Link& link, uint32_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = link.ewmh()._NET_ACTIVE_WINDOW;
    event.data.data32[0] = kSourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = XCB_WINDOW_NONE;
    // The message names the target window but goes to the root: with these two masks it reaches
    // the window manager, which listens there.
    xcb_send_event(link.conn(), 0, link.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

std::expected<void, std::string> synced(X11Link& link) {
    // A round trip, so the server has seen everything before the caller polls for the effect.
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(link.conn(), xcb_get_input_focus(link.conn()), nullptr));
    link.drain_events();  // errors of a window that vanished meanwhile
    if (link.broken())
        return std::unexpected(connection_error_text(xcb_connection_has_error(link.conn())));
    return {};
}

}  // namespace

std::expected<void, std::string> X11Input::activate(uint32_t window) {
    auto guard = connection_->acquire();
    if (!guard) return std::unexpected(guard.error());
    send_active_window(**guard, window);
    return synced(**guard);
}

std::expected<void, std::string> X11Input::raise_and_focus(uint32_t window) {
    auto guard = connection_->acquire();
    if (!guard) return std::unexpected(guard.error());
    X11Link& link = **guard;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(link.conn(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The revert argument sends the focus to the pointer's root should the window later become
    // unviewable.
    xcb_set_input_focus(link.conn(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    send_active_window(link, window);
    return synced(link);
}

std::size_t X11Input::send_keys(std::span<const KeyStroke> keys) {
    auto guard = connection_->acquire();
    if (!guard) return 0;
    X11Link& link = **guard;
    xcb_connection_t* c = link.conn();
    // The key table is built anew for each call, so it reflects the current keyboard layout. It is
    // declared after the guard and thus freed while the connection is still held.
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(c), &xcb_key_symbols_free);
    if (!symbols) return 0;
    std::size_t sent = 0;
    for (const auto& key : keys) {
        const Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), key.keysym));
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL) continue;  // no key makes it
        // The first keycode found is used and no modifier is added, so Shift or Ctrl must come as
        // strokes of their own. Checking costs a round trip per stroke but keeps refused ones out
        // of the count: four strokes with one refused return 3.
        const auto cookie =
            xcb_test_fake_input_checked(c, key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
                                        codes.get()[0], XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        if (const Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie)); error) continue;
        ++sent;
    }
    xcb_flush(c);
    return sent;
}

}  // namespace kelpmoor_lib::platform::x11
