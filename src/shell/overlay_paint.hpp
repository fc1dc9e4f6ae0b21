#pragma once
// The capture overlay's native layers: the frozen image with its shade, outline and guides
// beneath the transparent page, and the loupe above it. Pure cairo, so it is tested without a
// display. Geometry is in the window's logical pixels.

#include <cairo.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "image/rgba_image.hpp"

namespace kelpmoor_lib::shell {

struct OverlayBox {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const OverlayBox&) const = default;
};
struct OverlayPoint {
    double x = 0, y = 0;
    bool operator==(const OverlayPoint&) const = default;
};

// What the page asks to be painted, at most once per animation frame.
struct OverlayDrawState {
    std::optional<OverlayBox> highlight;  // cut out of the shade and outlined
    bool window_style = false;            // solid light outline with a fill (window pick)
    bool guides = false;                  // full-length lines through the pointer
    std::optional<OverlayPoint> pointer;
    bool loupe = false;
    bool operator==(const OverlayDrawState&) const = default;
};

// The page's JSON: {"highlight": {x, y, width, height} | null, "style": "area" | "window",
// "guides": bool, "pointer": {x, y} | null, "loupe": bool}. None when malformed or not finite.
std::optional<OverlayDrawState> parse_draw_state(std::string_view json);

// The frozen image as a premultiplied cairo surface at device scale, its memory taken from a
// pool so a 4K frame is not written into fresh pages. Any thread.
class Backdrop {
  public:
    Backdrop(const image::RgbaImage& image, double scale);
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    cairo_surface_t* surface() const { return surface_; }
    double scale() const { return scale_; }
    double logical_width() const;
    double logical_height() const;

  private:
    std::vector<unsigned char> pixels_;
    cairo_surface_t* surface_ = nullptr;
    double scale_;
};

// Beneath the page: image, shade with the highlight cut out, outline, guides.
void paint_overlay_below(cairo_t* cr, const Backdrop& backdrop, const OverlayDrawState& state);
// Above the page: the loupe, placed beside the pointer.
void paint_overlay_above(cairo_t* cr, const Backdrop& backdrop, const OverlayDrawState& state);
// The loupe's 120 × 120 content at the origin: 15 × 15 device pixels around the one under the
// pointer, each 8 × 8, black outside the image, the centre cell outlined.
void paint_loupe_block(cairo_t* cr, const Backdrop& backdrop, OverlayPoint pointer);
// Where the loupe's box (canvas with its border) goes for a pointer on a surface of that size.
OverlayPoint loupe_position(OverlayPoint pointer, double width, double height);

// The logical boxes that change between two states (to repaint only those).
std::vector<OverlayBox> overlay_damage(const OverlayDrawState& before,
                                       const OverlayDrawState& after, double width, double height);

}  // namespace kelpmoor_lib::shell
