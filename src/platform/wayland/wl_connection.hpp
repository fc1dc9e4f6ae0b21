#pragma once
// One connection of our own to the Wayland compositor, beside GDK's, served by a thread of its
// own: it dispatches every event of the connection, runs the work other threads hand it, and
// feeds the clipboard's pastes without ever blocking on a slow reader. All protocol objects
// live and are used on that thread only.

#include <wayland-client.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/wl_protocols.hpp"
#include "threads/runner.hpp"

struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace kelpmoor_lib::platform::wayland {

// What the compositor says of one output. Logical values come from xdg-output where the
// compositor offers it, else from wl_output itself (position, mode / scale).
struct OutputInfo {
    uint32_t global = 0;  // the registry's name of the wl_output global
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;
    std::string name;  // the connector ("HEADLESS-1", "DP-2"); may stay empty on old compositors
    int32_t x = 0, y = 0;  // logical position on the desktop
    int32_t logical_width = 0, logical_height = 0;
    int32_t mode_width = 0, mode_height = 0;  // the current mode: device pixels
    int32_t scale = 1;                        // wl_output's integer scale
    int32_t transform = 0;
};

// The globals the layer uses; null where the compositor has none.
struct Globals {
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    zxdg_output_manager_v1* xdg_outputs = nullptr;
    wl_proxy* screencopy = nullptr;
    wl_proxy* data_control = nullptr;
    const proto::DataControl* data_control_family = nullptr;
    wl_proxy* virtual_keyboard = nullptr;  // zwp_virtual_keyboard_manager_v1
};

class WaylandConnection {
  public:
    // Connects to $WAYLAND_DISPLAY, reads the globals and every output's description, and
    // starts the connection's thread. Fails with a German text. Any thread.
    static std::expected<std::shared_ptr<WaylandConnection>, std::string> open(
        threads::Runner& runner);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Runs fn on the connection's thread and waits for it; fails with a German text when the
    // connection is gone. On the connection's thread itself fn runs at once.
    std::expected<void, std::string> run(std::function<void()> fn);

    // On the connection's thread only.
    wl_display* display() const { return display_; }
    const Globals& globals() const { return globals_; }
    // Every output the compositor announced, in its order.
    const std::vector<std::unique_ptr<OutputInfo>>& outputs() const { return outputs_; }
    // Dispatches until done() holds, the connection fails or about 5 s passed (false then).
    bool dispatch_until(const std::function<bool()>& done);
    // Writes bytes to fd (a paste's pipe, made non-blocking here) as the reader takes them,
    // then closes it; a reader that leaves closes it early. Takes fd.
    void write_later(int fd, std::shared_ptr<const std::vector<uint8_t>> bytes);

    // Whether the compositor offers screencopy / data control (fixed after open). Any thread.
    bool has_screencopy() const { return has_screencopy_; }
    bool has_data_control() const { return has_data_control_; }
    bool has_virtual_keyboard() const { return has_virtual_keyboard_; }

    struct Loop;

  private:
    WaylandConnection() = default;
    std::expected<void, std::string> connect();
    void serve();  // the thread's body

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    std::vector<std::unique_ptr<OutputInfo>> outputs_;  // stable addresses: listener data
    bool has_screencopy_ = false;
    bool has_data_control_ = false;
    bool has_virtual_keyboard_ = false;
    std::unique_ptr<Loop> loop_;

    friend struct RegistryEvents;
};

}  // namespace kelpmoor_lib::platform::wayland
