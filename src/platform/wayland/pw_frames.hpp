#pragma once
// What a PipeWire frame source computes without PipeWire: where a recording rectangle lies in
// the stream's pixels, and the copy of that part of a stream buffer into B, G, R, X rows.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "geometry/pixel.hpp"

namespace kelpmoor_lib::platform::wayland {

// The byte orders a stream may deliver. Both hold 4 bytes a pixel; the fourth is ignored.
enum class StreamPixels : uint8_t { Bgrx, Rgbx };

// rect (physical pixels of a display of display_width × display_height) in the pixels of a
// stream of that display, which a compositor may send at another size (its scale). The sides
// stay even and at least 2, inside the stream; none when the stream is smaller than 2 × 2.
std::optional<geometry::PixelRect> stream_crop(geometry::PixelRect rect, uint32_t display_width,
                                               uint32_t display_height, uint32_t stream_width,
                                               uint32_t stream_height);

// Copies crop out of a stream buffer (rows stride bytes apart, at least size bytes) into dst
// as width × height B, G, R, X pixels, width × 4 bytes a row; a crop of another size is
// sampled to it (a stream sent at another scale than the display's). False when the buffer is
// too small for crop: nothing is copied.
bool copy_crop(const uint8_t* src, std::size_t size, std::size_t stride, StreamPixels pixels,
               geometry::PixelRect crop, uint32_t width, uint32_t height, uint8_t* dst);

}  // namespace kelpmoor_lib::platform::wayland
