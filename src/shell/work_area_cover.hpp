#pragma once
// Windows at an exact place over other windows' content where Wayland offers no layer
// surfaces (GNOME): a toplevel there goes where the compositor puts it, and a transparent
// fullscreen one is shown on black. Such a window is made transparent and maximized, so it
// covers its display's work area, and shows its content (the view) at the content's place on
// the desktop. Only the content takes the pointer, none of it when the pointer passes through;
// elsewhere clicks reach the windows below. Main thread only, but the arithmetic.

#include <gtk/gtk.h>

#include <optional>

#include "geometry/logical.hpp"
#include "platform/window_host.hpp"

namespace kelpmoor_lib::shell::detail {

// Where a window maximized on the display lies, in desktop coordinates. The client learns only
// its size: what the work area lacks of the display is taken to lie at the top (the desktop's
// top bar) and at the left (a launcher docked there).
geometry::LogicalPoint cover_origin(const geometry::LogicalRect& display,
                                    geometry::LogicalSize cover);
// A rectangle on the desktop in the coordinates of a cover at this origin, rounded to whole
// pixels.
cairo_rectangle_int_t in_cover(const geometry::LogicalRect& rect, geometry::LogicalPoint origin);

struct CoverContent {
    GtkWidget* holder = nullptr;  // a GtkFixed filling the window
    GtkWidget* content = nullptr;
    geometry::LogicalRect rect;  // on the desktop
    bool passthrough = false;
    std::optional<platform::WindowShape> shape;  // content coordinates
};

// True where windows asking for it are made covers: Wayland without layer surfaces.
bool windows_need_covers();
// Makes the window, not realized yet, a cover holding content at cover.rect.
void make_cover(GtkWindow* window, GtkWidget* content, CoverContent& cover);
// The content's size and place on the desktop (logical); the cover keeps the work area.
void size_cover_content(GtkWindow* window, CoverContent& cover, int width, int height);
void move_cover_content(GtkWindow* window, CoverContent& cover, int x, int y);
// Puts the content at cover.rect and gives the window its input region and shape, for the
// window's current size; again by itself whenever the compositor resizes the window.
void place_cover_content(GtkWindow* window, CoverContent& cover);

}  // namespace kelpmoor_lib::shell::detail
