#pragma once
// A small X client for latency benchmarks of the running program: it presses keys through
// XTest and waits for what the program does in answer, timing both ends in the X server's
// own clock (milliseconds), so no tool start-up or polling interval enters the figures.
//
//   auto probe = xprobe::XProbe::connect();          // $DISPLAY
//   probe->own_selection("CLIPBOARD");              // the next owner is somebody else
//   auto pressed = probe->press("ctrl+shift+1");     // server time of the press
//   auto owner = probe->wait_owner_change("CLIPBOARD", *pressed, 5s);
//   auto listed = probe->wait_target_listed("CLIPBOARD", "image/png", *pressed, 5s);
//   auto png = probe->receive("CLIPBOARD", "image/png", 5s);     // bytes and time
//   auto mapped = probe->wait_window_mapped(5s);                 // e.g. an overlay
//   auto painted = probe->wait_pixel(10, 10, 0x202020, *pressed, 5s);
//   auto released = probe->pointer({{.type = XCB_BUTTON_RELEASE, .detail = 1}});
//
// Every wait returns the server time at which the awaited thing happened (for a map or a
// pixel: when the probe saw it, one round trip later); subtract the press time for a latency.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xprobe {

using Result = std::expected<xcb_timestamp_t, std::string>;

struct Mapped {
    xcb_window_t window = 0;
    xcb_timestamp_t time = 0;
};

class XProbe {
  public:
    static std::expected<XProbe, std::string> connect();

    XProbe(XProbe&&) noexcept = default;
    XProbe& operator=(XProbe&&) noexcept = default;
    ~XProbe();

    // The server's clock now (one round trip through a property change on the probe's window).
    Result server_time();

    // Presses the combination ("ctrl+shift+1", "super+Print", "alt+F4": modifiers ctrl, shift,
    // alt, super; a key is one character or Print, Escape, Return, space, Tab, F1..F24) and
    // releases it in reverse order. Answers the server time just before the press.
    Result press(std::string_view combo);

    // Pointer input through XTest, sent in one go: motions to (x, y) on the root, button presses
    // and releases (detail = button). Answers the server time just before the first of them.
    struct PointerInput {
        uint8_t type = XCB_MOTION_NOTIFY;  // or XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE
        uint8_t detail = 0;
        int16_t x = 0, y = 0;
    };
    Result pointer(const std::vector<PointerInput>& inputs);

    // The root's pixel at (x, y) now, as 0xRRGGBB.
    std::expected<uint32_t, std::string> pixel(int16_t x, int16_t y);

    // Makes the probe's window the owner of the selection; it answers every request with a
    // refusal. Waits until the server has done it.
    std::expected<void, std::string> own_selection(std::string_view selection);

    // The first owner change of the selection to another client at or after since.
    Result wait_owner_change(std::string_view selection, xcb_timestamp_t since,
                             std::chrono::milliseconds timeout);

    // Asks the owner for TARGETS until the answer lists target; answers the server time at
    // which the owner wrote that answer. Asks again after a refusal or a list without it.
    Result wait_target_listed(std::string_view selection, std::string_view target,
                              xcb_timestamp_t since, std::chrono::milliseconds timeout);

    // Asks the owner for the selection as target and reads the whole answer (INCR transfers
    // included); answers the server time at which the last piece was written, and the bytes.
    struct Received {
        xcb_timestamp_t time = 0;
        std::vector<uint8_t> bytes;
    };
    std::expected<Received, std::string> receive(std::string_view selection,
                                                 std::string_view target,
                                                 std::chrono::milliseconds timeout);

    // The first top-level window mapped after the last press; its time is when the probe saw
    // the map (MapNotify carries no time of its own).
    std::expected<Mapped, std::string> wait_window_mapped(std::chrono::milliseconds timeout);
    // The next top-level map for which `wanted` is true; the others are skipped.
    std::expected<Mapped, std::string> wait_window_mapped_if(
        const std::function<bool(const Mapped&)>& wanted, std::chrono::milliseconds timeout);

    // Reads the root's pixel at (x, y) until its 0xRRGGBB equals rgb, each channel within
    // `tolerance` (a lossy picture's flat colour is off by a level or two).
    Result wait_pixel(int16_t x, int16_t y, uint32_t rgb, xcb_timestamp_t since,
                      std::chrono::milliseconds timeout, int tolerance = 0);

    xcb_connection_t* connection() const { return conn_.get(); }
    xcb_window_t root() const { return root_; }

  private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    struct FreeEvent {
        void operator()(xcb_generic_event_t* e) const { std::free(e); }
    };
    using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;
    using Clock = std::chrono::steady_clock;

    XProbe() = default;
    xcb_atom_t atom(std::string_view name);
    std::expected<void, std::string> watch_selection(xcb_atom_t selection);
    // The next event, from the queue of events kept back or from the server; none at deadline.
    Event next_event(Clock::time_point deadline);
    // Answers what the probe owes whatever it waits for: it refuses selection requests.
    bool serve(const xcb_generic_event_t* event);
    // The first event kept back or arriving before the deadline that matches; others are kept.
    template <class Pred>
    Event take_event(Pred matches, Clock::time_point deadline);
    // Waits for the PropertyNotify of the probe's clock property.
    Result await_time(Clock::time_point deadline);

    std::unique_ptr<xcb_connection_t, Disconnect> conn_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    uint8_t xfixes_event_ = 0;
    xcb_atom_t time_atom_ = 0;
    std::deque<Event> kept_;  // read while waiting for something else
    std::vector<xcb_atom_t> watched_;
};

}  // namespace xprobe
