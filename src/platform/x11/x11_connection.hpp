#pragma once
// The one XCB connection of the capture layer. Calls come from several worker threads; each
// call holds the connection for its whole exchange, so grab buffers and event waits never
// interleave. A lost server is noticed and the next call connects afresh.

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/x11/shm_segment.hpp"

namespace kelpmoor_lib::platform::x11 {

// What one live connection knows: screen, atoms, extensions, and its grab segments.
class X11Link {
  public:
    // use_shm false ignores MIT-SHM even where the server has it (the GetImage path).
    static std::expected<std::unique_ptr<X11Link>, std::string> open(bool use_shm);
    ~X11Link();
    X11Link(const X11Link&) = delete;
    X11Link& operator=(const X11Link&) = delete;

    xcb_connection_t* conn() const { return conn_; }
    xcb_window_t root() const { return screen_->root; }
    const xcb_screen_t& screen() const { return *screen_; }
    int screen_number() const { return screen_number_; }
    const xcb_ewmh_connection_t& ewmh() const { return ewmh_; }
    bool broken() const { return xcb_connection_has_error(conn_) != 0; }

    bool has_shm() const { return has_shm_; }
    bool has_composite() const { return has_composite_; }  // with NameWindowPixmap
    bool has_damage() const { return has_damage_; }
    bool has_monitors() const { return has_monitors_; }  // RandR 1.5
    uint8_t damage_event_base() const { return damage_event_base_; }
    xcb_atom_t gtk_frame_extents() const { return gtk_frame_extents_; }
    xcb_atom_t wm_state() const { return wm_state_; }

    // Grab segments by key (display id, or one for windows). Dropped with the connection.
    std::map<uint32_t, ShmSegment>& segments() { return segments_; }

    // Throws away events and errors of requests nobody waits for.
    void drain_events();

  private:
    X11Link() = default;

    xcb_connection_t* conn_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    int screen_number_ = 0;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmh_ready_ = false;
    bool has_shm_ = false;
    bool has_composite_ = false;
    bool has_damage_ = false;
    bool has_monitors_ = false;
    uint8_t damage_event_base_ = 0;
    xcb_atom_t gtk_frame_extents_ = XCB_ATOM_NONE;
    xcb_atom_t wm_state_ = XCB_ATOM_NONE;
    std::map<uint32_t, ShmSegment> segments_;
};

class X11Connection {
  public:
    // Exclusive use of the live link for as long as the guard lives.
    class Guard {
      public:
        Guard(std::unique_lock<std::mutex> lock, X11Link& link)
            : lock_(std::move(lock)), link_(&link) {}
        X11Link& operator*() const { return *link_; }
        X11Link* operator->() const { return link_; }

      private:
        std::unique_lock<std::mutex> lock_;
        X11Link* link_;
    };

    explicit X11Connection(bool use_shm = true) : use_shm_(use_shm) {}

    // Connects to $DISPLAY on first use and after the server was lost. Any thread.
    std::expected<Guard, std::string> acquire();

  private:
    const bool use_shm_;
    std::mutex mutex_;
    std::unique_ptr<X11Link> link_;
};

}  // namespace kelpmoor_lib::platform::x11
