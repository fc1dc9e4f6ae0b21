#pragma once
// Reading pixels of a drawable: through a kept shared-memory segment when the server offers
// MIT-SHM (80-100x faster than GetImage), else GetImage. Result: opaque RGBA.

#include <expected>
#include <string>

#include "geometry/physical.hpp"
#include "image/rgba_image.hpp"
#include "platform/x11/x11_connection.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::platform::x11 {

// Segment key of window grabs; display ids are atoms (29 bits) and never reach it.
inline constexpr uint32_t kWindowSegment = 0xFFFFFFFFu;

// rect is in the drawable's coordinates; depth is the drawable's. segment_key picks the
// segment to reuse (display id, or kWindowSegment); it is created or grown on demand. A screen's
// pixels are converted in bands on bands.
std::expected<image::SharedImage, std::string> read_image(X11Link& link, threads::Bands& bands,
                                                          xcb_drawable_t drawable, uint8_t depth,
                                                          geometry::PhysicalRect rect,
                                                          uint32_t segment_key);

// Makes sure segment_key has a segment of at least bytes.
std::expected<ShmSegment*, std::string> segment_for(X11Link& link, uint32_t segment_key,
                                                    std::size_t bytes);

}  // namespace kelpmoor_lib::platform::x11
