/*
 * Reads the window manager's lists from the root window and turns the listed windows into TopLevel
 * entries. Everything about the windows is requested first and collected afterwards, so the round
 * trips do not grow with their number. A window that vanished in between is left out, while a
 * broken link fails the whole call; both methods therefore test the link before they accept an
 * empty result.
 */
#include "platform/x11/x11_window_stack.hpp"

#include <algorithm>
#include <fstream>
#include <string>
#include <unordered_map>

#include "platform/x11/x11_properties.hpp"
#include "wire/utf8.hpp"

namespace kelpmoor_lib::platform::x11 {

namespace {

constexpr uint32_t kIconicState = 3;  // ICCCM WM_STATE
// 65536 bytes hold 16384 window ids of four bytes; the default limit of 4096 would hold only 1024.
constexpr uint32_t kListBytes = 64 * 1024;

bool contains(const std::vector<uint32_t>& values, uint32_t v) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

// All property reads for one window, sent before any reply is awaited.
struct WindowRequests {
    WindowRequests(const X11Link& link, xcb_window_t w)
        : window(w),
          attributes(xcb_get_window_attributes(link.conn(), w)),
          frame(link, w),
          pid(Property::request(link.conn(), w, link.ewmh()._NET_WM_PID)),
          wm_class(Property::request(link.conn(), w, XCB_ATOM_WM_CLASS)),
          net_name(Property::request(link.conn(), w, link.ewmh()._NET_WM_NAME)),
          wm_name(Property::request(link.conn(), w, XCB_ATOM_WM_NAME)),
          net_state(Property::request(link.conn(), w, link.ewmh()._NET_WM_STATE)),
          wm_state(Property::request(link.conn(), w, link.wm_state())),
          type(Property::request(link.conn(), w, link.ewmh()._NET_WM_WINDOW_TYPE)) {}

    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    FrameRequest frame;
    xcb_get_property_cookie_t pid, wm_class, net_name, wm_name, net_state, wm_state, type;
};

// WM_NAME of type STRING is Latin-1, so its bytes are converted, not repaired. When both names are
// missing, type() is XCB_ATOM_NONE and the last line gets no bytes.
std::string title_of(const Property& net_name, const Property& wm_name) {
    if (net_name.present() && !net_name.bytes().empty()) return wire::repair_utf8(net_name.bytes());
    if (wm_name.type() == XCB_ATOM_STRING) return wire::latin1_to_utf8(wm_name.bytes());
    return wire::repair_utf8(wm_name.bytes());  // UTF8_STRING, or COMPOUND_TEXT read as best we can
}

// None when the window is to be left out (gone, desktop or panel, not shown).
std::optional<TopLevel> collect(const X11Link& link, WindowRequests& r) {
    // All replies are collected before the first return, so a window that is left out leaves none
    // waiting in XCB.
    xcb_connection_t* c = link.conn();
    auto attributes =
        get_reply<xcb_get_window_attributes_reply>(c, r.attributes, "GetWindowAttributes");
    auto frame = r.frame.collect(c);
    const auto pid = Property::collect(c, r.pid).values();
    const Property wm_class = Property::collect(c, r.wm_class);
    const Property net_name = Property::collect(c, r.net_name);
    const Property wm_name = Property::collect(c, r.wm_name);
    const auto net_state = Property::collect(c, r.net_state).values();
    const auto wm_state = Property::collect(c, r.wm_state).values();
    const auto type = Property::collect(c, r.type).values();
    if (!attributes) return std::nullopt;

    const auto& ewmh = link.ewmh();
    if (contains(type, ewmh._NET_WM_WINDOW_TYPE_DESKTOP) ||
        contains(type, ewmh._NET_WM_WINDOW_TYPE_DOCK))
        return std::nullopt;
    // Either sign is enough, as a window may carry only one of them; the first value of WM_STATE
    // is the state.
    const bool minimised = contains(net_state, ewmh._NET_WM_STATE_HIDDEN) ||
                           (!wm_state.empty() && wm_state[0] == kIconicState);
    // Unmapped without being minimised: on another virtual desktop or withdrawn.
    if (!minimised && (*attributes)->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;

    TopLevel w;
    w.id = r.window;
    w.minimised = minimised;
    w.frame = frame;
    w.pid = pid.empty() ? 0 : pid[0];
    w.app = application_name(wm_class.bytes(), w.pid);
    w.title = title_of(net_name, wm_name);
    return w;
}

}  // namespace

std::string application_name(std::string_view wm_class, uint32_t pid) {
    // The class is the second NUL-terminated string.
    if (const auto nul = wm_class.find('\0'); nul != std::string_view::npos) {
        // With xterm, NUL, XTerm, NUL the first NUL is at 5, so the rest starts at 6 and is cut at
        // its own NUL, giving XTerm. An empty class falls through to the process name.
        std::string_view cls = wm_class.substr(nul + 1);
        cls = cls.substr(0, cls.find('\0'));
        if (!cls.empty()) return wire::latin1_to_utf8(cls);
    }
    if (pid == 0) return {};
    // If the process is gone the stream does not open and name stays empty. Linux cuts comm to 15
    // bytes, possibly inside a character, hence the repair.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return wire::repair_utf8(name);
}

std::expected<std::vector<TopLevel>, std::string> X11WindowStack::list_windows() {
    auto guard = connection_->acquire();
    if (!guard) return std::unexpected(guard.error());
    X11Link& link = **guard;
    xcb_connection_t* c = link.conn();

    auto list_cookie = Property::request(c, link.root(), link.ewmh()._NET_CLIENT_LIST, kListBytes);
    auto stack_cookie =
        Property::request(c, link.root(), link.ewmh()._NET_CLIENT_LIST_STACKING, kListBytes);
    const Property list = Property::collect(c, list_cookie);
    const Property stacking = Property::collect(c, stack_cookie);
    // Tested before the list, because a lost connection also reads as a missing property and would
    // be blamed on the window manager.
    if (link.broken()) return std::unexpected(connection_error_text(xcb_connection_has_error(c)));
    if (!list.present())
        return std::unexpected(std::string("Die Fensterverwaltung meldet keine Fensterliste"));

    // Position in the stacking order, 0 at the bottom: a stack of 7, 3, 9 gives window 3 the value
    // 1. A window missing there keeps TopLevel's own default.
    std::unordered_map<uint32_t, uint32_t> z;
    const auto stack = stacking.values();
    for (std::size_t i = 0; i < stack.size(); ++i) z[stack[i]] = static_cast<uint32_t>(i);

    const auto ids = list.values();
    std::vector<WindowRequests> requests;
    requests.reserve(ids.size());
    for (const uint32_t id : ids) requests.emplace_back(link, id);

    std::vector<TopLevel> windows;
    for (WindowRequests& r : requests) {
        auto w = collect(link, r);
        if (!w) continue;
        if (const auto it = z.find(w->id); it != z.end()) w->z = it->second;
        windows.push_back(std::move(*w));
    }
    // A link lost midway makes the remaining windows look gone; without this test a short list
    // would pass as complete.
    if (link.broken()) return std::unexpected(connection_error_text(xcb_connection_has_error(c)));
    return windows;
}

std::expected<std::optional<uint32_t>, std::string> X11WindowStack::active_window() {
    auto guard = connection_->acquire();
    if (!guard) return std::unexpected(guard.error());
    X11Link& link = **guard;
    xcb_connection_t* c = link.conn();
    const Property active =
        Property::collect(c, Property::request(c, link.root(), link.ewmh()._NET_ACTIVE_WINDOW));
    if (link.broken()) return std::unexpected(connection_error_text(xcb_connection_has_error(c)));
    const auto values = active.values();
    // No active window is a valid answer, given as an empty optional; a missing property counts
    // the same.
    if (values.empty() || values[0] == XCB_WINDOW_NONE) return std::optional<uint32_t>{};
    return std::optional<uint32_t>{values[0]};
}

}  // namespace kelpmoor_lib::platform::x11
