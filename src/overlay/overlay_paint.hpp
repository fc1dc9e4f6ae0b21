#pragma once
// The capture overlay's look, all of it painted natively: the frozen image, the shade with its
// cut-out, outline, guides, the badges and the loupe with its label, in that order, from the
// draw state the page hands over (the page keeps the logic and paints nothing). Pure cairo and
// Pango, so it is tested without a display. Geometry is in the window's logical pixels.

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::overlay {

using geometry::LogicalPoint;
using geometry::LogicalRect;

// A text pill: the size or window badge (anchored at its top-left corner) or the loupe's
// coordinate label (centred on x, smaller).
struct OverlayBadge {
    enum class Kind { Badge, Label };
    Kind kind = Kind::Badge;
    double x = 0, y = 0;
    std::string text;  // shown as plain text, never as markup
    bool operator==(const OverlayBadge&) const = default;
};

// What the page asks to be painted, at most once per animation frame.
struct OverlayDrawState {
    std::optional<LogicalRect> highlight;  // cut out of the shade and outlined
    bool window_style = false;             // solid light outline with a fill (window pick)
    bool guides = false;                   // full-length lines through the pointer
    std::optional<LogicalPoint> pointer;
    bool loupe = false;
    std::vector<OverlayBadge> badges;   // above the guides, in this order
    std::optional<OverlayBadge> label;  // the loupe's, above it
    bool operator==(const OverlayDrawState&) const = default;
};

// The page's JSON: {"highlight": {x, y, width, height} | null, "style": "area" | "window",
// "guides": bool, "pointer": {x, y} | null, "loupe": bool, "badges": [{left, top, text}],
// "label": {centre, top, text} | null}. None when malformed or not finite.
std::optional<OverlayDrawState> parse_draw_state(std::string_view json);

// The frozen image as a premultiplied cairo surface at device scale. Its memory is `memory`,
// an ARGB32 image surface of the image's size that give_back takes back at the end, or plain
// memory when none is given. Converted on any thread (a large one in bands on the bands given);
// painted on the main loop; dropped anywhere.
class Backdrop {
  public:
    using GiveBack = void (*)(cairo_surface_t*);
    Backdrop(const image::RgbaImage& image, double scale, threads::Bands& bands,
             cairo_surface_t* memory = nullptr, GiveBack give_back = nullptr);
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    cairo_surface_t* surface() const { return surface_; }
    double scale() const { return scale_; }
    double logical_width() const;
    double logical_height() const;

  private:
    cairo_surface_t* surface_ = nullptr;
    GiveBack give_back_ = nullptr;
    double scale_;
};

// The whole look within cr's clip: image, shade with the highlight cut out, outline, guides,
// badges, loupe and its label.
void paint_overlay(cairo_t* cr, const Backdrop& backdrop, const OverlayDrawState& state);
// A pill's box on whole logical pixels, its 1-px border included (the text measured by Pango).
LogicalRect badge_box(const OverlayBadge& badge);
// The loupe's 120 × 120 content at the origin: 15 × 15 device pixels around the one under the
// pointer, each 8 × 8, black outside the image, the centre cell outlined.
void paint_loupe_block(cairo_t* cr, const Backdrop& backdrop, LogicalPoint pointer);
// Where the loupe's box (canvas with its border) goes for a pointer on a surface of that size.
LogicalPoint loupe_position(LogicalPoint pointer, double width, double height);

// The logical boxes that change between two states (to repaint only those).
std::vector<LogicalRect> overlay_damage(const OverlayDrawState& before,
                                        const OverlayDrawState& after, double width, double height);
// The same on whole pixels, covering each box: what the window queues for redrawing.
std::vector<cairo_rectangle_int_t> overlay_damage_areas(const OverlayDrawState& before,
                                                        const OverlayDrawState& after, double width,
                                                        double height);

}  // namespace kelpmoor_lib::overlay
