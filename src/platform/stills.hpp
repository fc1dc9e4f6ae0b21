#pragma once
// Still images of the screen. They never contain the mouse pointer.

#include <cstdint>
#include <expected>
#include <string>

#include "geometry/physical.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::platform {

// Where a window's pixels may come from. Screen: an unobscured window may be cut from the
// screen. Repainted: always the window's own content once it has repainted, for a window that
// was uncovered a moment ago, whose spot on the screen may still show what covered it.
enum class WindowRead { Screen, Repainted };

class Stills {
  public:
    virtual ~Stills() = default;
    // The pixels of a display's rectangle, opaque RGBA. display_id keys reusable buffers.
    // Any thread; blocks. Fails with the system's message.
    virtual std::expected<image::SharedImage, std::string> grab_display(
        uint32_t display_id, geometry::PhysicalRect rect) = 0;
    // A window with its frame, in its own content even where other windows cover it.
    // Any thread; blocks (up to a few hundred ms when the window must repaint first).
    virtual std::expected<image::SharedImage, std::string> grab_window(uint32_t window_id,
                                                                       WindowRead read) = 0;
};

}  // namespace kelpmoor_lib::platform
