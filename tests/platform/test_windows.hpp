#pragma once
// Tiny X11 client windows for tests: each one paints itself a solid colour on every Expose
// from its own event thread (no server-side background), so its pixels exist only where the
// client really drew them. Like real clients they answer an Expose only after a while.

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelpmoor_test {

// What a test window was told: it got the focus, or a key went down or up in it.
struct InputEvent {
    enum Kind { FocusIn, KeyPress, KeyRelease } kind;
    xcb_window_t window;
    uint8_t keycode = 0;
    uint16_t state = 0;  // modifier mask at the time of a key event
};

class TestWindows {
  public:
    explicit TestWindows(std::chrono::milliseconds repaint_delay = std::chrono::milliseconds{40});
    ~TestWindows();

    // Creates and maps a window; title bytes go into _NET_WM_NAME unchanged. Without a
    // wm_class the window carries no WM_CLASS but our _NET_WM_PID.
    xcb_window_t create(int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t rgb,
                        const std::string& title, const std::string& wm_class = "kmtest");
    std::vector<xcb_window_t> created();
    void set_cardinals(xcb_window_t window, const std::string& property,
                       const std::vector<uint32_t>& values);
    void destroy(xcb_window_t window);
    void destroy_all();
    // left, right, top, bottom of the window manager's frame.
    std::array<uint32_t, 4> frame_extents(xcb_window_t window);
    xcb_connection_t* connection() const { return conn_; }
    xcb_window_t root() const { return screen_->root; }
    uint16_t screen_width() const { return screen_->width_in_pixels; }
    uint16_t screen_height() const { return screen_->height_in_pixels; }
    xcb_atom_t atom(const std::string& name, bool only_if_exists = false);
    // Focus and key events of our windows, in the order they came.
    std::vector<InputEvent> input_events();
    // Waits until pred holds for the events so far, at most timeout; answers whether it did.
    bool wait_for_input(const std::function<bool(const std::vector<InputEvent>&)>& pred,
                        std::chrono::milliseconds timeout);

  private:
    void run_events();

    xcb_connection_t* conn_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_gcontext_t gc_ = 0;
    std::mutex mutex_;
    std::map<xcb_window_t, uint32_t> colours_;
    std::vector<InputEvent> input_;
    struct Repaint {
        std::chrono::steady_clock::time_point due;
        xcb_window_t window;
        xcb_rectangle_t area;
    };
    std::vector<Repaint> pending_;  // event thread only
    std::chrono::milliseconds repaint_delay_;
    std::atomic<bool> stop_{false};
    std::thread events_;
};

}  // namespace kelpmoor_test
