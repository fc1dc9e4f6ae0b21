/*
 * Acts as an ordinary client of an X display and times what other clients do in answer. Events
 * reach the waiting methods through take_event, which puts those that do not match into kept_, so
 * a later wait can still find them. Press, pointer and server_time append nothing to a clock
 * property, and await_time reads the stamp the server puts on that change. The window and the
 * event masks set up in connect are what make these events arrive, and owner changes of a
 * selection are reported from the moment watch_selection has run for it.
 */
#include "xprobe/x_probe.hpp"

#include <poll.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cctype>
#include <thread>
#include <utility>
#include <vector>

namespace xprobe {
namespace {

// Owns a reply that xcb allocated with malloc, hence free as the deleter. A failed request gives a
// null reply, so test the object before using the arrow, which does not check.
template <class T>
struct Reply {
    std::unique_ptr<T, decltype(&std::free)> ptr{nullptr, &std::free};
    T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return ptr != nullptr; }
};

// Lets the compiler deduce T, so a call can wrap an xcb reply function directly.
template <class T>
Reply<T> take(T* reply) {
    Reply<T> r;
    r.ptr.reset(reply);
    return r;
}

// Keysyms of the keys a combination may name (X11's keysymdef values).
std::optional<xcb_keysym_t> keysym_of(std::string_view name) {
    static constexpr std::pair<std::string_view, xcb_keysym_t> kNamed[] = {
        {"ctrl", 0xffe3},  {"control", 0xffe3}, {"shift", 0xffe1},  {"alt", 0xffe9},
        {"super", 0xffeb}, {"print", 0xff61},   {"escape", 0xff1b}, {"return", 0xff0d},
        {"space", 0x20},   {"tab", 0xff09},
    };
    // Names are compared in lower case, so "Print" finds "print", and "A" means the same key as
    // "a". A capital letter needs shift named in the combination.
    std::string lower(name);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [n, sym] : kNamed)
        if (lower == n) return sym;
    // F1 to F24 have consecutive keysyms: "F4" gives n = 4 and 0xffbe + 3 = 0xffc1. A lone "f" is
    // too short for this branch and is taken as a character below, while "f25" matches nothing and
    // gives nullopt.
    if (lower.size() >= 2 && lower[0] == 'f' &&
        std::isdigit(static_cast<unsigned char>(lower[1]))) {
        const int n = std::atoi(lower.c_str() + 1);
        if (n >= 1 && n <= 24) return 0xffbe + (n - 1);
    }
    // For printable ASCII the keysym equals the character code, so "1" becomes 0x31. The range
    // leaves out the blank, which has to be written as "space".
    if (lower.size() == 1 && lower[0] > 0x20 && lower[0] < 0x7f)
        return static_cast<xcb_keysym_t>(lower[0]);
    return std::nullopt;
}

// The unsigned difference wraps along with the clock, and its sign tells the order. With since =
// 0xfffffff0 and time = 0x10 the difference is 0x20, so time counts as later although its number
// is smaller. This holds while the two lie less than 2^31 ms, about 24 days, apart.
bool reached(xcb_timestamp_t time, xcb_timestamp_t since) {
    return static_cast<int32_t>(time - since) >= 0;  // the server clock wraps after 49 days
}

}  // namespace

std::expected<XProbe, std::string> XProbe::connect() {
    XProbe probe;
    int screen_number = 0;
    probe.conn_.reset(xcb_connect(nullptr, &screen_number));
    // xcb_connect returns an object even when it fails, so the error has to be asked for instead
    // of testing for null.
    xcb_connection_t* c = probe.conn_.get();
    if (xcb_connection_has_error(c)) return std::unexpected(std::string("cannot open $DISPLAY"));
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen that $DISPLAY names: ":0.1" sets screen_number to 1, so the iterator
    // moves on once.
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    probe.root_ = screens.data->root;

    // These blocks belong to xcb's own cache and must not be freed, unlike the replies elsewhere.
    const auto* xtest = xcb_get_extension_data(c, &xcb_test_id);
    const auto* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xtest || !xtest->present) return std::unexpected(std::string("no XTEST extension"));
    if (!xfixes || !xfixes->present) return std::unexpected(std::string("no XFIXES extension"));
    // The server assigns extension event codes at run time, so wait_owner_change has to add this
    // base to the XFixes event number.
    probe.xfixes_event_ = xfixes->first_event;
    // XFixes answers nothing before the client said which version it speaks.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));

    probe.window_ = xcb_generate_id(c);
    // Without this mask no PropertyNotify would arrive, and both the clock and the selection
    // transfers wait for that event.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe.window_, probe.root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Maps of top-level windows, for wait_window_mapped; other clients may select this too.
    const uint32_t root_mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, probe.root_, XCB_CW_EVENT_MASK, &root_mask);
    // Interning waits for a reply, so the server has handled the requests above by then, and a
    // connection that broke meanwhile shows up in the check below.
    probe.time_atom_ = probe.atom("KM_PROBE_TIME");
    if (xcb_connection_has_error(c)) return std::unexpected(std::string("X connection lost"));
    return probe;
}

// The body runs before conn_ is destroyed, so the connection is still open here. A moved-from
// probe keeps its window number but has a null conn_, which is why both are tested.
XProbe::~XProbe() {
    if (conn_ && window_) {
        xcb_destroy_window(conn_.get(), window_);
        xcb_flush(conn_.get());
    }
}

// Passing 0 for only_if_exists creates a name the server does not know yet. Each call costs a
// round trip, and a failed one yields XCB_ATOM_NONE.
xcb_atom_t XProbe::atom(std::string_view name) {
    auto reply = take(xcb_intern_atom_reply(
        conn_.get(),
        xcb_intern_atom(conn_.get(), 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The checked request waits for the server's verdict, so on success the watch is already in force.
// The list in watched_ spares a repeated call that round trip.
std::expected<void, std::string> XProbe::watch_selection(xcb_atom_t selection) {
    if (std::ranges::find(watched_, selection) != watched_.end()) return {};
    auto cookie = xcb_xfixes_select_selection_input_checked(
        conn_.get(), window_, selection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    if (auto* error = xcb_request_check(conn_.get(), cookie)) {
        std::free(error);
        return std::unexpected(std::string("XFixesSelectSelectionInput failed"));
    }
    watched_.push_back(selection);
    return {};
}

// Reads from the connection alone; kept_ is searched by take_event. Null stands for a passed
// deadline as well as for a lost connection, so callers report both in the same way.
XProbe::Event XProbe::next_event(Clock::time_point deadline) {
    xcb_connection_t* c = conn_.get();
    while (true) {
        // Polling comes before the deadline check, so an event that has already arrived is still
        // delivered when no time is left.
        if (xcb_generic_event_t* e = xcb_poll_for_event(c)) return Event(e);
        if (xcb_connection_has_error(c)) return nullptr;
        // Rounding up matters in the last millisecond: 0.4 ms left becomes a wait of 1 ms, where
        // rounding down would give 0 and end the wait too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

// True means the event is used up and take_event must neither match nor keep it. The mask drops
// the top bit, which marks events sent by another client through SendEvent.
bool XProbe::serve(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto* req = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t refusal{};
            refusal.response_type = XCB_SELECTION_NOTIFY;
            refusal.time = req->time;
            refusal.requestor = req->requestor;
            refusal.selection = req->selection;
            refusal.target = req->target;
            refusal.property = XCB_ATOM_NONE;
            xcb_send_event(conn_.get(), 0, req->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&refusal));
            xcb_flush(conn_.get());
            return true;
        }
        case XCB_SELECTION_CLEAR:
            return true;
        default:
            return false;
    }
}

template <class Pred>
XProbe::Event XProbe::take_event(Pred matches, Clock::time_point deadline) {
    // Kept events come first and in order of arrival, so a wait can be satisfied by something that
    // happened during an earlier one. This search ignores the deadline.
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (!matches(it->get())) continue;
        Event e = std::move(*it);
        kept_.erase(it);
        return e;
    }
    // Each event goes to serve before the predicate sees it, so selection requests and clears are
    // dealt with during whichever wait is running and do not pile up in kept_.
    while (Event e = next_event(deadline)) {
        if (serve(e.get())) continue;
        if (matches(e.get())) return e;
        kept_.push_back(std::move(e));
        if (kept_.size() > 4096) kept_.pop_front();  // nobody asked for the oldest ones
    }
    return nullptr;
}

// Takes the first notice for the clock property, kept or new. Every write to that property
// therefore needs exactly one call here; a notice left over would be returned as the time of the
// next write.
Result XProbe::await_time(Clock::time_point deadline) {
    auto e = take_event(
        [this](const xcb_generic_event_t* ev) {
            if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            return p->window == window_ && p->atom == time_atom_;
        },
        deadline);
    if (!e) return std::unexpected(std::string("no answer from the X server"));
    return reinterpret_cast<const xcb_property_notify_event_t*>(e.get())->time;
}

Result XProbe::server_time() {
    // Appending zero elements leaves the property as it was but still makes the server send a
    // PropertyNotify with its current time.
    xcb_change_property(conn_.get(), XCB_PROP_MODE_APPEND, window_, time_atom_, XCB_ATOM_INTEGER,
                        32, 0, nullptr);
    xcb_flush(conn_.get());
    return await_time(Clock::now() + std::chrono::seconds(5));
}

Result XProbe::press(std::string_view combo) {
    xcb_connection_t* c = conn_.get();
    std::vector<xcb_keysym_t> syms;
    // The search for the next plus sign starts one character after start, so plus can itself be a
    // key: "ctrl++" splits into "ctrl" and "+". The <= lets a trailing separator, as in "ctrl+",
    // produce an empty name, which is then refused as unknown.
    for (std::size_t start = 0; start <= combo.size();) {
        const std::size_t end = std::min(combo.find('+', start + 1), combo.size());
        const auto name = combo.substr(start, end - start);
        const auto sym = keysym_of(name);
        if (!sym) return std::unexpected("unknown key \"" + std::string(name) + "\"");
        syms.push_back(*sym);
        start = end + 1;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    auto map = take(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first, static_cast<uint8_t>(count)), nullptr));
    if (!map) return std::unexpected(std::string("GetKeyboardMapping failed"));
    const xcb_keysym_t* table = xcb_get_keyboard_mapping_keysyms(map.ptr.get());
    const int per = map->keysyms_per_keycode;
    std::vector<xcb_keycode_t> codes;
    // All keycodes are looked up before the first key goes out, so a combination that cannot be
    // typed fails with no key held down.
    for (const xcb_keysym_t sym : syms) {
        xcb_keycode_t found = 0;
        // The table has one row of `per` keysyms for each keycode. With first = 8 and per = 7, k =
        // 2 and col = 1 read entry 15, the shifted symbol of keycode 10. Columns 0 and 1 are the
        // plain and shifted symbols; finding one in column 1 does not add Shift to the press.
        for (int k = 0; k < count && !found; ++k)
            for (int col = 0; col < std::min(per, 2) && !found; ++col)
                if (table[k * per + col] == sym) found = static_cast<xcb_keycode_t>(first + k);
        if (!found) return std::unexpected(std::string("a key of the combination has no keycode"));
        codes.push_back(found);
    }

    // Maps seen before the press belong to someone else's story.
    std::erase_if(kept_,
                  [](const Event& e) { return (e->response_type & 0x7f) == XCB_MAP_NOTIFY; });
    // The clock property goes first in the same stream, so its time is the press's time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window_, time_atom_, XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    // XCB_CURRENT_TIME is 0, and XTest reads that argument as a delay, so the keys follow one
    // another without a pause.
    for (const auto code : codes)
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Releasing backwards lets go of the modifiers last, as long as the combination names them
    // first.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    return await_time(Clock::now() + std::chrono::seconds(5));
}

std::expected<void, std::string> XProbe::own_selection(std::string_view selection) {
    xcb_connection_t* c = conn_.get();
    const xcb_atom_t sel = atom(selection);
    // Watching starts before the selection is taken, so an owner that comes right afterwards is
    // reported even if wait_owner_change is called later.
    if (auto watched = watch_selection(sel); !watched) return watched;
    xcb_set_selection_owner(c, window_, sel, XCB_CURRENT_TIME);
    // SetSelectionOwner has no reply. Asking for the owner makes the server process it first and
    // shows whether the probe's window really got the selection.
    auto owner = take(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, sel), nullptr));
    if (!owner || owner->owner != window_)
        return std::unexpected("could not take " + std::string(selection));
    return {};
}

Result XProbe::wait_owner_change(std::string_view selection, xcb_timestamp_t since,
                                 std::chrono::milliseconds timeout) {
    const xcb_atom_t sel = atom(selection);
    if (auto watched = watch_selection(sel); !watched) return std::unexpected(watched.error());
    const uint8_t type = xfixes_event_ + XCB_XFIXES_SELECTION_NOTIFY;
    auto e = take_event(
        [&](const xcb_generic_event_t* ev) {
            if ((ev->response_type & 0x7f) != type) return false;
            const auto* n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(ev);
            // Leaves out the probe's own taking of the selection, a selection left without an
            // owner, and changes from before since that may still be in kept_.
            return n->selection == sel && n->owner != window_ && n->owner != XCB_NONE &&
                   reached(n->timestamp, since);
        },
        Clock::now() + timeout);
    if (!e) return std::unexpected("no new owner of " + std::string(selection) + " in time");
    return reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(e.get())->timestamp;
}

Result XProbe::wait_target_listed(std::string_view selection, std::string_view target,
                                  xcb_timestamp_t since, std::chrono::milliseconds timeout) {
    xcb_connection_t* c = conn_.get();
    const xcb_atom_t sel = atom(selection);
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t wanted = atom(target);
    const xcb_atom_t property = atom("KM_PROBE_TARGETS");
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        xcb_convert_selection(c, window_, sel, targets, property, XCB_CURRENT_TIME);
        xcb_flush(c);
        std::optional<xcb_timestamp_t> written;
        Event answer;
        // An owner writes the property first and sends SelectionNotify afterwards, so the loop
        // notes the time of the write and ends at the notify. Only new values count, because
        // reading the property with delete set causes a PropertyNotify too.
        while (!answer) {
            auto e = take_event(
                [&](const xcb_generic_event_t* ev) {
                    const auto type = ev->response_type & 0x7f;
                    if (type == XCB_PROPERTY_NOTIFY) {
                        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
                        return p->window == window_ && p->atom == property &&
                               p->state == XCB_PROPERTY_NEW_VALUE;
                    }
                    if (type != XCB_SELECTION_NOTIFY) return false;
                    const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(ev);
                    return n->requestor == window_ && n->selection == sel && n->target == targets;
                },
                deadline);
            if (!e) return std::unexpected("no TARGETS answer listing " + std::string(target));
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                written = reinterpret_cast<const xcb_property_notify_event_t*>(e.get())->time;
            else
                answer = std::move(e);
        }
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get());
        if (notify->property != XCB_ATOM_NONE) {
            auto reply = take(xcb_get_property_reply(
                c, xcb_get_property(c, 1, window_, property, XCB_ATOM_ATOM, 0, 4096), nullptr));
            if (reply && reply->format == 32) {
                const auto* atoms =
                    static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.ptr.get()));
                // The length is in bytes and an atom in format 32 takes four, so 20 bytes hold 5
                // atoms.
                const int n = xcb_get_property_value_length(reply.ptr.get()) / 4;
                if (std::find(atoms, atoms + n, wanted) != atoms + n) {
                    // If no write was seen, or its time lies before since, the server's present
                    // time is returned instead.
                    if (written && reached(*written, since)) return *written;
                    return server_time();
                }
            }
        }
        // Refused, or not listed yet: the owner may still be setting up.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::unexpected("no TARGETS answer listing " + std::string(target) + " in time");
}

std::expected<XProbe::Received, std::string> XProbe::receive(std::string_view selection,
                                                             std::string_view target,
                                                             std::chrono::milliseconds timeout) {
    xcb_connection_t* c = conn_.get();
    const xcb_atom_t sel = atom(selection);
    const xcb_atom_t wanted = atom(target);
    const xcb_atom_t incr = atom("INCR");
    const xcb_atom_t property = atom("KM_PROBE_DATA");
    // One deadline covers the request and all pieces of the transfer, so a long INCR transfer does
    // not gain time with each piece.
    const auto deadline = Clock::now() + timeout;
    const auto new_value = [&](const xcb_generic_event_t* ev) {
        if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
        return p->window == window_ && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
    };
    // Reads and deletes the property; the delete asks an INCR sender for its next piece.
    const auto read_property = [&] {
        // The length counts 4-byte units, so 1u << 28 asks for up to 1 GiB. The server deletes a
        // property only when the read reaches its end, so the limit has to exceed the largest
        // piece.
        return take(xcb_get_property_reply(
            c, xcb_get_property(c, 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 28),
            nullptr));
    };

    xcb_convert_selection(c, window_, sel, wanted, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_timestamp_t written = 0;
    Event answer;
    while (!answer) {
        auto ev = take_event(
            [&](const xcb_generic_event_t* e) {
                if (new_value(e)) return true;
                if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
                const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
                return n->requestor == window_ && n->selection == sel && n->target == wanted;
            },
            deadline);
        if (!ev) return std::unexpected("no answer for " + std::string(target) + " in time");
        if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            written = reinterpret_cast<const xcb_property_notify_event_t*>(ev.get())->time;
        else
            answer = std::move(ev);
    }
    // A refusal ends the call at once, whereas wait_target_listed asks again. Call that one first
    // if the owner may still be setting up.
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property ==
        XCB_ATOM_NONE)
        return std::unexpected("the owner refused " + std::string(target));
    auto first = read_property();
    if (!first) return std::unexpected(std::string("GetProperty failed"));
    const auto append = [](Received& into, const Reply<xcb_get_property_reply_t>& r) {
        const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(r.ptr.get()));
        into.bytes.insert(into.bytes.end(), data,
                          data + xcb_get_property_value_length(r.ptr.get()));
    };
    Received received{written, {}};
    // Any type other than INCR means the property holds the complete data. An INCR property holds
    // just a size hint, so its value is not added to the bytes.
    if (first->type != incr) {
        append(received, first);
        return received;
    }
    xcb_flush(c);  // the delete above starts the pieces
    for (;;) {
        // The notice for the INCR property itself was taken by the loop above, so the next new
        // value is the first piece.
        auto ev = take_event(new_value, deadline);
        if (!ev) return std::unexpected("the transfer of " + std::string(target) + " stopped");
        received.time = reinterpret_cast<const xcb_property_notify_event_t*>(ev.get())->time;
        auto piece = read_property();
        if (!piece) return std::unexpected(std::string("GetProperty failed"));
        // An empty piece closes the transfer. Pieces of 65536, 65536, 100 and 0 bytes give 131172
        // bytes, and the time returned is that of the empty one.
        if (xcb_get_property_value_length(piece.ptr.get()) == 0) return received;
        append(received, piece);
    }
}

// The clock write goes ahead of the inputs in the same stream, so its stamp precedes their
// effects. An empty list just returns the server's time.
Result XProbe::pointer(const std::vector<PointerInput>& inputs) {
    xcb_connection_t* c = conn_.get();
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window_, time_atom_, XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    // A motion names the root so that x and y count from its corner; for buttons the server
    // ignores these fields, and the pointer stays where the last motion put it.
    for (const PointerInput& in : inputs)
        xcb_test_fake_input(c, in.type, in.detail, XCB_CURRENT_TIME,
                            in.type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE, in.x, in.y, 0);
    xcb_flush(c);
    return await_time(Clock::now() + std::chrono::seconds(5));
}

std::expected<uint32_t, std::string> XProbe::pixel(int16_t x, int16_t y) {
    xcb_connection_t* c = conn_.get();
    auto reply = take(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x, y, 1, 1, ~0u), nullptr));
    if (!reply || xcb_get_image_data_length(reply.ptr.get()) < 4)
        return std::unexpected(std::string("GetImage failed"));
    const uint8_t* p = xcb_get_image_data(reply.ptr.get());  // B, G, R, X
    // Bytes 0x30, 0x20, 0x10, 0x00 become 0x102030. This fits a root that stores its pixels as
    // four bytes in the order given above.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Returns the oldest map still in kept_ before waiting for a new one. The time is fetched after
// the match, so it is later than the map itself.
std::expected<Mapped, std::string> XProbe::wait_window_mapped(std::chrono::milliseconds timeout) {
    auto e = take_event(
        [this](const xcb_generic_event_t* ev) {
            if ((ev->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
            return reinterpret_cast<const xcb_map_notify_event_t*>(ev)->event == root_;
        },
        Clock::now() + timeout);
    if (!e) return std::unexpected(std::string("no window mapped in time"));
    auto time = server_time();
    if (!time) return std::unexpected(time.error());
    return Mapped{reinterpret_cast<const xcb_map_notify_event_t*>(e.get())->window, *time};
}

std::expected<Mapped, std::string> XProbe::wait_window_mapped_if(
    const std::function<bool(const Mapped&)>& wanted, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The rest is worked out anew in each round, so skipped windows do not extend the timeout.
        // The cast cuts off fractions, so less than 1 ms left already counts as too late.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::unexpected(std::string("no window mapped in time"));
        auto mapped = wait_window_mapped(left);
        // An error ends the search as well, since there is no window to show to `wanted`.
        if (!mapped || wanted(*mapped)) return mapped;
    }
}

Result XProbe::wait_pixel(int16_t x, int16_t y, uint32_t rgb, xcb_timestamp_t since,
                          std::chrono::milliseconds timeout, int tolerance) {
    // Compares channel by channel, as a difference of the whole numbers would let blue spill into
    // green. With tolerance 2, 0x21201f is near 0x202020 (differences 1, 0 and -1), but 0x232020
    // is not, because red is off by 3.
    const auto near = [tolerance](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16}) {
            const int d =
                static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
            if (d > tolerance || d < -tolerance) return false;
        }
        return true;
    };
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        auto seen = pixel(x, y);
        if (!seen) return std::unexpected(seen.error());
        if (near(*seen, rgb)) {
            auto time = server_time();
            // Never answers a time before since, so a latency computed from it cannot be negative.
            // A failed server_time skips this test and is returned as the error it is.
            if (time && !reached(*time, since)) return since;
            return time;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::unexpected(std::string("the pixel did not take the colour in time"));
}

}  // namespace xprobe
