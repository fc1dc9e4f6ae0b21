#pragma once
// The X11 implementations of the platform interfaces, sharing one XCB connection to $DISPLAY.
// Nothing connects until the first call. This header is free of X11 types.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/displays.hpp"
#include "platform/input.hpp"
#include "platform/pointer.hpp"
#include "platform/stills.hpp"
#include "platform/window_stack.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::platform::x11 {

struct X11Options {
    bool use_shm = true;  // false: plain GetImage grabs, as on servers without MIT-SHM
    // How long a window grab waits for a covered window to repaint; what it has not repainted
    // by then reads as it was.
    std::chrono::milliseconds repaint_wait{250};
};

class X11Platform {
  public:
    // scale_factor answers X11's one integer scale (the desktop shell's, e.g. GDK's); it is
    // asked on every display listing, from worker threads. Screens are read in bands on bands.
    explicit X11Platform(
        threads::Bands& bands, std::function<int()> scale_factor = [] { return 1; },
        X11Options options = {});
    ~X11Platform();
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    Displays& displays();
    Pointer& pointer();
    WindowStack& window_stack();
    Stills& stills();
    Input& input();

    // Prepares the grab buffers of every display (worth ~30 ms at 1080p on the first capture).
    std::expected<void, std::string> warm_up();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kelpmoor_lib::platform::x11
