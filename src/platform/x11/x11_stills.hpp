#pragma once
// Stills on X11. Displays: MIT-SHM grabs of the root into one kept segment per monitor.
// Windows: the window's own pixels even when covered, through Composite (see window_grab).

#include <chrono>
#include <memory>

#include "platform/stills.hpp"
#include "platform/x11/x11_connection.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::platform::x11 {

class X11Stills final : public Stills {
  public:
    // Screens are converted in bands on bands.
    X11Stills(std::shared_ptr<X11Connection> connection, threads::Bands& bands,
              std::chrono::milliseconds repaint_wait)
        : connection_(std::move(connection)), bands_(bands), repaint_wait_(repaint_wait) {}

    std::expected<image::SharedImage, std::string> grab_display(
        uint32_t display_id, geometry::PhysicalRect rect) override;
    std::expected<image::SharedImage, std::string> grab_window(uint32_t window_id,
                                                               WindowRead read) override;

    // Grabs every monitor once and drops the still, so that its segment exists, both sides of
    // it and a pixel buffer are touched, and no capture pays for fresh memory.
    std::expected<void, std::string> warm_up();

  private:
    std::shared_ptr<X11Connection> connection_;
    threads::Bands& bands_;
    std::chrono::milliseconds repaint_wait_;
};

}  // namespace kelpmoor_lib::platform::x11
