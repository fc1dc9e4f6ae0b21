#pragma once
// Stills on Wayland: straight from the compositor through screencopy where it offers that
// (wlroots), else through the Screenshot portal, whose picture of the whole desktop is cut to
// the display asked for.

#include <functional>
#include <memory>
#include <string>

#include "platform/displays.hpp"
#include "platform/stills.hpp"
#include "platform/wayland/portal.hpp"
#include "platform/wayland/wl_connection.hpp"
#include "platform/wayland/wl_screencopy.hpp"

namespace kelpmoor_lib::platform::wayland {

class WaylandStills final : public Stills {
  public:
    // parent_window lends a window of ours as the parent of a dialog the desktop may show
    // (its access question at the first use); asked on worker threads. Screencopy's frames are
    // converted in bands on bands.
    WaylandStills(std::shared_ptr<WaylandConnection> connection, Displays& displays,
                  ParentWindowSource parent_window, threads::Bands& bands);
    ~WaylandStills() override;

    std::expected<image::SharedImage, std::string> grab_display(
        uint32_t display_id, geometry::PhysicalRect rect) override;
    // Wayland keeps windows to themselves: the German text of kNoWindows.
    std::expected<image::SharedImage, std::string> grab_window(uint32_t window_id,
                                                               WindowRead read) override;

  private:
    std::expected<image::SharedImage, std::string> through_screencopy(uint32_t display_id,
                                                                      geometry::PhysicalRect rect);
    std::expected<image::SharedImage, std::string> through_portal(geometry::PhysicalRect rect);

    std::shared_ptr<WaylandConnection> connection_;
    Displays& displays_;
    ParentWindowSource parent_window_;
    threads::Bands& bands_;
    std::unique_ptr<ScreencopyBuffers> buffers_;  // connection thread only
};

}  // namespace kelpmoor_lib::platform::wayland
