#pragma once
// Memory for the overlay's frozen frame: ARGB32 image surfaces kept between overlays, so a
// frame is converted into pages already touched. On X they are shared-memory images of the
// display: the server paints from that memory itself, where a plain image is first copied whole
// into a fresh segment on the main loop (at 4K most of the first overlay's paint).

#include <cairo.h>

namespace kelpmoor_lib::shell {

// A kept surface of exactly width × height, or none. Its pixels are the last frame's: the
// caller overwrites them all. Any thread.
cairo_surface_t* kept_frame_surface(int width, int height);
// A new surface of width × height: the display's shared memory on X, else plain memory. It
// counts as written, so cairo paints what the caller puts in it. Main thread.
cairo_surface_t* new_frame_surface(int width, int height);
// Hands a surface back to be kept. A display's surface is only freed through the display, so
// from a worker the hand-back goes through the main loop. Any thread.
void give_frame_surface(cairo_surface_t* surface);

}  // namespace kelpmoor_lib::shell
