/*
 * Opens real X11 windows in a single colour and records the key and focus events they receive. A
 * background thread reads the connection, queues each Expose and fills the exposed area once the
 * repaint delay has passed, which imitates an application that is slow to redraw. The calling
 * threads create and destroy windows on the same connection; the colour map and the recorded input
 * are shared under the mutex, while the queue of pending repaints belongs to the event thread
 * alone.
 */
#include "test_windows.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kelpmoor_test {

TestWindows::TestWindows(std::chrono::milliseconds repaint_delay) : repaint_delay_(repaint_delay) {
    conn_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(conn_)) throw std::runtime_error("no X display");
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    gc_ = xcb_generate_id(conn_);
    xcb_create_gc(conn_, gc_, screen_->root, 0, nullptr);
    xcb_flush(conn_);
    // Started last, because the thread uses the connection, the graphics context and the delay
    // right away.
    events_ = std::thread([this] { run_events(); });
}

TestWindows::~TestWindows() {
    // The thread must have ended before the connection is closed under it. It looks at the flag
    // after each wait of at most 5 ms. The server then removes the windows that are left.
    stop_ = true;
    events_.join();
    xcb_disconnect(conn_);
}

xcb_atom_t TestWindows::atom(const std::string& name, bool only_if_exists) {
    auto* r = xcb_intern_atom_reply(
        conn_,
        xcb_intern_atom(conn_, only_if_exists, static_cast<uint16_t>(name.size()), name.data()),
        nullptr);
    // Zero stands for no atom: the request failed, or the name is unknown and only_if_exists was
    // set.
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

xcb_window_t TestWindows::create(int16_t x, int16_t y, uint16_t width, uint16_t height,
                                 uint32_t rgb, const std::string& title,
                                 const std::string& wm_class) {
    const xcb_window_t w = xcb_generate_id(conn_);
    {
        // The colour is stored before the window is mapped. An Expose whose window has no colour
        // is dropped when it falls due, which would leave the window unpainted.
        std::lock_guard lock(mutex_);
        colours_[w] = rgb;
    }
    // Without a background the server does not clear exposed areas itself, so they stay unpainted
    // until the delayed fill. The values must follow the bit order of the mask: back pixmap first,
    // then events.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                   XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, screen_->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), utf8, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    if (!wm_class.empty()) {
        // WM_CLASS holds two strings, instance and class, each ending in a zero byte: "foo"
        // becomes foo, zero, fooClass, zero, 13 bytes in all.
        const std::string cls = wm_class + '\0' + wm_class + "Class" + '\0';
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(cls.size()), cls.data());
    } else {
        // A window without a class carries the process id instead, so it can only be identified
        // through its process.
        const auto pid = static_cast<uint32_t>(getpid());
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
    }
    // Where we asked, not where the window manager would like it.
    const uint32_t hints[18] = {1u | 2u | 4u | 8u, 0, 0, 0,
                                0};  // USPosition|USSize|PPosition|PSize
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(conn_, w);
    xcb_flush(conn_);
    return w;
}

void TestWindows::destroy(xcb_window_t window) {
    {
        // Removing the colour first makes the event thread drop repaints still queued for this
        // window. It paints while holding the mutex, so no fill can follow the destroy request.
        std::lock_guard lock(mutex_);
        colours_.erase(window);
    }
    xcb_destroy_window(conn_, window);
    xcb_flush(conn_);
}

void TestWindows::set_cardinals(xcb_window_t window, const std::string& property,
                                const std::vector<uint32_t>& values) {
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_CARDINAL, 32,
                        static_cast<uint32_t>(values.size()), values.data());
    // The reply is not needed, only the round trip: once it arrives, the server has handled the
    // property change sent before it.
    free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

std::vector<xcb_window_t> TestWindows::created() {
    std::lock_guard lock(mutex_);
    std::vector<xcb_window_t> out;
    for (const auto& [window, colour] : colours_) out.push_back(window);
    return out;
}

void TestWindows::destroy_all() {
    // Held over the whole loop, so the event thread cannot paint a window that is already
    // destroyed but still in the map.
    std::lock_guard lock(mutex_);
    for (const auto& [window, colour] : colours_) xcb_destroy_window(conn_, window);
    colours_.clear();
    free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

std::array<uint32_t, 4> TestWindows::frame_extents(xcb_window_t window) {
    std::array<uint32_t, 4> out{};
    auto* r = xcb_get_property_reply(
        conn_,
        xcb_get_property(conn_, 0, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    // Accepts only four full 32-bit values. A missing or shorter property leaves the zeros in
    // place, which looks the same as a window without a frame.
    if (r && xcb_get_property_value_length(r) == 16)
        std::memcpy(out.data(), xcb_get_property_value(r), 16);
    std::free(r);
    return out;
}

std::vector<InputEvent> TestWindows::input_events() {
    std::lock_guard lock(mutex_);
    return input_;
}

bool TestWindows::wait_for_input(const std::function<bool(const std::vector<InputEvent>&)>& pred,
                                 std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The predicate gets a copy and runs without the mutex, so it may call other methods here.
        // It sees all events since the start, not just new ones, and is tried at least once even
        // with a zero timeout.
        if (pred(input_events())) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
}

void TestWindows::run_events() {
    while (!stop_) {
        pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
        // The short timeout lets due repaints and the stop flag be noticed without any event. It
        // also covers events that another thread read into XCB's queue while waiting for a reply,
        // which poll does not report.
        poll(&fd, 1, 5);
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            // The top bit marks events sent by another client; masking it treats them like the
            // server's own.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
                std::lock_guard lock(mutex_);
                input_.push_back(
                    {type == XCB_KEY_PRESS ? InputEvent::KeyPress : InputEvent::KeyRelease,
                     e->event, e->detail, e->state});
            } else if (type == XCB_FOCUS_IN) {
                const auto* e = reinterpret_cast<xcb_focus_in_event_t*>(event);
                // Focus changes that merely mark the start or end of a keyboard grab are left out.
                if (e->mode == XCB_NOTIFY_MODE_NORMAL || e->mode == XCB_NOTIFY_MODE_WHILE_GRABBED) {
                    std::lock_guard lock(mutex_);
                    input_.push_back({InputEvent::FocusIn, e->event, 0, 0});
                }
            }
            if (type == XCB_EXPOSE) {
                const auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
                pending_.push_back({std::chrono::steady_clock::now() + repaint_delay_,
                                    e->window,
                                    {static_cast<int16_t>(e->x), static_cast<int16_t>(e->y),
                                     e->width, e->height}});
            }
            std::free(event);
        }
        // Taken after the events are drained, so with a delay of zero an Expose is painted in the
        // same round.
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            // The window may have been destroyed during the delay; its entry is then removed
            // without drawing.
            if (const auto c = colours_.find(it->window); c != colours_.end()) {
                const uint32_t colour = c->second;
                xcb_change_gc(conn_, gc_, XCB_GC_FOREGROUND, &colour);
                xcb_poly_fill_rectangle(conn_, it->window, gc_, 1, &it->area);
                xcb_flush(conn_);
            }
            it = pending_.erase(it);
        }
    }
}

}  // namespace kelpmoor_test
