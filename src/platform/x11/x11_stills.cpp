#include "platform/x11/x11_stills.hpp"

#include "platform/x11/x11_displays.hpp"
#include "platform/x11/x11_image_read.hpp"
#include "platform/x11/x11_window_grab.hpp"

namespace kelpmoor_lib::platform::x11 {

std::expected<image::SharedImage, std::string> X11Stills::grab_display(
    uint32_t display_id, geometry::PhysicalRect rect) {
    auto link = connection_->acquire();
    if (!link) return std::unexpected(link.error());
    return read_image(**link, bands_, (*link)->root(), (*link)->screen().root_depth, rect,
                      display_id);
}

std::expected<image::SharedImage, std::string> X11Stills::grab_window(uint32_t window_id,
                                                                      WindowRead read) {
    auto link = connection_->acquire();
    if (!link) return std::unexpected(link.error());
    return grab_window_on(**link, bands_, window_id, read, repaint_wait_);
}

std::expected<void, std::string> X11Stills::warm_up() {
    auto link = connection_->acquire();
    if (!link) return std::unexpected(link.error());
    if (!(*link)->has_shm()) return {};
    auto monitors = read_monitors(**link);
    if (!monitors) return std::unexpected(monitors.error());
    // One grab per monitor, thrown away: it makes the segment, has the server touch its side of
    // it, and leaves a touched pixel buffer in the pool, so the first capture is no slower than
    // the later ones (fresh memory costs 120-240 ms at 4K).
    for (const Display& d : *monitors) {
        if (!d.rect) continue;
        auto still = read_image(**link, bands_, (*link)->root(), (*link)->screen().root_depth,
                                *d.rect, d.id);
        if (!still) return std::unexpected(still.error());
    }
    return {};
}

}  // namespace kelpmoor_lib::platform::x11
