/*
 * Turns the page's JSON into a draw state, converts a captured image into a cairo surface, and
 * paints the one over the other. The parser rejects a malformed state as a whole, so a state it
 * returns holds only finite coordinates. For a change of state, the damage functions give the
 * boxes that the old and the new state paint into. Those boxes and the painters share badge_box
 * and loupe_position, but the other margins are written out in add_state_boxes and have to grow
 * with the drawing. The only state kept here is the font options and one scratch cairo context per
 * thread.
 */
#include "overlay/overlay_paint.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "glib_handles/handles.hpp"
#include "image/bands.hpp"

namespace kelpmoor_lib::overlay {
namespace {

constexpr double kLoupeCanvas = 120;  // the magnified block
constexpr double kLoupeBorder = 2;
// 120 + 2 × 2 = 124. Half of it, 62, is the radius of the loupe's border disc.
constexpr double kLoupeBox = kLoupeCanvas + 2 * kLoupeBorder;
constexpr double kLoupeOffset = 24;
// Height that loupe_position also reserves under the canvas when it chooses between below and
// above the pointer.
constexpr double kLoupeLabelRoom = 24;
constexpr int kBlock = 15;              // device pixels
constexpr int kHalfBlock = kBlock / 2;  // the centre pixel's offset, rounded down
// kBlock × kCell has to stay equal to kLoupeCanvas (15 × 8 = 120), or the block no longer fills
// the loupe. The literal centre outline in paint_loupe_block depends on it too.
constexpr int kCell = 8;                // canvas pixels per device pixel

// The pills: the selection-size badge and the loupe's label, in the page's monospace face.
struct PillStyle {
    // The padding lies between the text and the border; kPillBorder is added on top of it.
    double font_px, pad_x, pad_y;
};
constexpr PillStyle kBadgeStyle{11.5, 10, 3};
constexpr PillStyle kLabelStyle{10.5, 8, 2};
constexpr double kPillBorder = 1;
constexpr unsigned kOnyx = 0x08090a, kAsh = 0x34343a, kSnow = 0xf7f8f8;

// Unpacks 0xRRGGBB into cairo's 0 to 1 range: 0x34343a gives 52/255, 52/255 and 58/255.
void set_rgba(cairo_t* cr, unsigned rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                          (rgb & 0xff) / 255.0, alpha);
}

// Smaller frames are converted on the calling thread: handing them over costs more.
constexpr uint64_t kBandMinPixels = 512 * 1024;

// None for anything but a finite number. Callers pass null for a missing key, so a missing and a
// mistyped coordinate fail alike.
std::optional<double> finite(const nlohmann::json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

LogicalRect line_box(double x, double y, double w, double h) { return {x, y, w, h}; }

const PillStyle& style_of(const OverlayBadge& badge) {
    return badge.kind == OverlayBadge::Kind::Label ? kLabelStyle : kBadgeStyle;
}

// Fixed font options, so a pill measures the same on the measuring surface as on the window's.
const cairo_font_options_t* pill_font_options() {
    // Built once on first use and never freed; later calls from any thread only read it.
    static const cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        return o;
    }();
    return options;
}

glib::Object<PangoLayout> pill_layout(cairo_t* cr, const OverlayBadge& badge) {
    glib::Object<PangoLayout> layout(pango_cairo_create_layout(cr));
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()),
                                         pill_font_options());
    // Pango needs to be told when a layout's context changes, or the layout may keep results made
    // with the earlier font options.
    pango_layout_context_changed(layout.get());
    PangoFontDescription* font = pango_font_description_from_string("monospace");
    // An absolute size counts in device units rather than points, so the font resolution does not
    // change it: 10.5 becomes 10.5 × 1024 = 10752 Pango units.
    pango_font_description_set_absolute_size(font, style_of(badge).font_px * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    // The length is given in bytes, so Pango does not look for a terminating zero.
    pango_layout_set_text(layout.get(), badge.text.data(), static_cast<int>(badge.text.size()));
    return layout;
}

// Pills are measured on a scratch surface of the calling thread.
cairo_t* measuring_context() {
    // One per thread, because a cairo context must not be used by two threads at once. It is freed
    // when its thread ends.
    struct Scratch {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Scratch() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    thread_local Scratch scratch;
    return scratch.cr;
}

// Rounds the text size up to whole pixels, then adds padding and border on both sides. A badge
// text 50.3 wide gives 51 + 2 × (10 + 1) = 73. Only the position is rounded afterwards, so the
// size stays whole.
LogicalRect pill_box(const OverlayBadge& badge, PangoLayout* layout) {
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    const auto& style = style_of(badge);
    const double width = std::ceil(static_cast<double>(logical.width) / PANGO_SCALE) +
                         2 * (style.pad_x + kPillBorder);
    const double height = std::ceil(static_cast<double>(logical.height) / PANGO_SCALE) +
                          2 * (style.pad_y + kPillBorder);
    // A label's x is its centre: at x = 200 and width 73 the left edge is 163.5, which rounds to
    // 164.
    const double left = badge.kind == OverlayBadge::Kind::Label ? badge.x - width / 2 : badge.x;
    return {std::round(left), std::round(badge.y), width, height};
}

void pill_path(cairo_t* cr, double x, double y, double w, double h) {
    const double r = std::min(w, h) / 2;  // fully rounded ends
    // Starts without a current point; otherwise cairo_arc would draw a line from wherever the last
    // path ended.
    cairo_new_sub_path(cr);
    // The right half circle, then the left one. cairo_arc joins the second to the first with a
    // straight line, and closing the path draws the other long edge.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, M_PI / 2);
    cairo_arc(cr, x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void paint_badge(cairo_t* cr, const OverlayBadge& badge) {
    auto layout = pill_layout(cr, badge);
    // The same box that the damage is computed from, so what is painted here lies inside what gets
    // repainted.
    const LogicalRect box = badge_box(badge);
    cairo_save(cr);
    // The border is made of two fills: the whole pill in the border colour, then a pill one pixel
    // smaller on each side over it. No stroke is needed, and the rim stays on whole pixels.
    pill_path(cr, box.x, box.y, box.width, box.height);
    set_rgba(cr, kAsh, 1);
    cairo_fill(cr);
    pill_path(cr, box.x + kPillBorder, box.y + kPillBorder, box.width - 2 * kPillBorder,
              box.height - 2 * kPillBorder);
    set_rgba(cr, kOnyx, 1);
    cairo_fill(cr);
    const auto& style = style_of(badge);
    cairo_move_to(cr, box.x + kPillBorder + style.pad_x, box.y + kPillBorder + style.pad_y);
    set_rgba(cr, kSnow, 1);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

// Appends a box for each thing the state paints above the image and shade, under the same
// conditions as the painters. Anything painted outside its box would leave traces when the state
// changes.
void add_state_boxes(std::vector<LogicalRect>& out, const OverlayDrawState& s, double width,
                     double height) {
    if (s.highlight) {
        // The 2-px outline is stroked on the edge: one more pixel around is enough.
        const auto& h = *s.highlight;
        out.push_back({h.x - 3, h.y - 3, h.width + 6, h.height + 6});
    }
    if (s.pointer) {
        const auto& p = *s.pointer;
        if (s.guides) {
            // A guide is 1 px thick and starts at the unrounded pointer. At y = 10.6 it covers
            // 10.6 to 11.6, and the box covers 9 to 12.
            out.push_back(line_box(0, std::floor(p.y) - 1, width, 3));
            out.push_back(line_box(std::floor(p.x) - 1, 0, 3, height));
        }
        if (s.loupe) {
            const auto at = loupe_position(p, width, height);
            // The loupe's dark ring reaches one pixel beyond the 124-px box; two pixels on each
            // side also take in its antialiased edge.
            out.push_back({at.x - 2, at.y - 2, kLoupeBox + 4, kLoupeBox + 4});
        }
    }
    auto add_pill = [&](const OverlayBadge& badge) {
        const auto box = badge_box(badge);
        out.push_back({box.x - 1, box.y - 1, box.width + 2, box.height + 2});
    };
    for (const auto& badge : s.badges) add_pill(badge);
    if (s.label) add_pill(*s.label);
}

// A label is anchored by "centre", a badge by "left"; the other key is ignored. The text must be a
// string but may be empty.
std::optional<OverlayBadge> parse_badge(const nlohmann::json& v, OverlayBadge::Kind kind) {
    if (!v.is_object()) return std::nullopt;
    const char* x_key = kind == OverlayBadge::Kind::Label ? "centre" : "left";
    auto x = finite(v.value(x_key, nlohmann::json())), y = finite(v.value("top", nlohmann::json()));
    auto text = v.find("text");
    if (!x || !y || text == v.end() || !text->is_string()) return std::nullopt;
    return OverlayBadge{kind, *x, *y, text->get<std::string>()};
}

}  // namespace

std::optional<OverlayDrawState> parse_draw_state(std::string_view json) {
    // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and
    // so fails the next check.
    const auto v = nlohmann::json::parse(json, nullptr, false);
    if (!v.is_object()) return std::nullopt;
    OverlayDrawState s;
    // An absent or null highlight means none. Once it is given, all four numbers are required and
    // a negative size is rejected; zero is allowed.
    if (auto h = v.find("highlight"); h != v.end() && !h->is_null()) {
        if (!h->is_object()) return std::nullopt;
        auto x = finite(h->value("x", nlohmann::json())),
             y = finite(h->value("y", nlohmann::json()));
        auto w = finite(h->value("width", nlohmann::json()));
        auto hh = finite(h->value("height", nlohmann::json()));
        if (!x || !y || !w || !hh || *w < 0 || *hh < 0) return std::nullopt;
        s.highlight = LogicalRect{*x, *y, *w, *hh};
    }
    if (auto p = v.find("pointer"); p != v.end() && !p->is_null()) {
        if (!p->is_object()) return std::nullopt;
        auto x = finite(p->value("x", nlohmann::json())),
             y = finite(p->value("y", nlohmann::json()));
        if (!x || !y) return std::nullopt;
        s.pointer = LogicalPoint{*x, *y};
    }
    // Flags are lenient, unlike the geometry: a missing or non-boolean value reads as false and
    // does not reject the state.
    auto flag = [&](const char* key) {
        auto it = v.find(key);
        return it != v.end() && it->is_boolean() && it->get<bool>();
    };
    s.guides = flag("guides");
    s.loupe = flag("loupe");
    if (auto style = v.find("style"); style != v.end() && style->is_string())
        s.window_style = style->get<std::string>() == "window";
    if (auto badges = v.find("badges"); badges != v.end()) {
        // Here null is rejected, unlike for highlight, pointer and label; only leaving the key out
        // means no badges. One bad badge rejects the whole state.
        if (!badges->is_array()) return std::nullopt;
        for (const auto& b : *badges) {
            auto badge = parse_badge(b, OverlayBadge::Kind::Badge);
            if (!badge) return std::nullopt;
            s.badges.push_back(std::move(*badge));
        }
    }
    if (auto label = v.find("label"); label != v.end() && !label->is_null()) {
        s.label = parse_badge(*label, OverlayBadge::Kind::Label);
        if (!s.label) return std::nullopt;
    }
    return s;
}

// Takes over the surface in memory, or creates one, and fills it with premultiplied pixels. Memory
// has to be at least as large as the image, because the loop writes image.width() × image.height()
// pixels without checking. A scale that is not positive and finite becomes 1.
Backdrop::Backdrop(const image::RgbaImage& image, double scale, threads::Bands& on,
                   cairo_surface_t* memory, GiveBack give_back)
    : surface_(memory),
      give_back_(give_back),
      scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0) {
    const int w = static_cast<int>(image.width());
    const int h = static_cast<int>(image.height());
    if (!surface_) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_mark_dirty(surface_);  // else cairo paints the new surface as clear
    }
    unsigned char* pixels = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const auto src = image.pixels();
    auto convert = [&](uint32_t first, uint32_t count) {
        // Writes only its own rows, so bands can run side by side without a lock as long as their
        // row ranges do not overlap.
        for (uint32_t y = first; y < first + count; ++y) {
            const uint8_t* in = src.data() + std::size_t{y} * image.stride();
            auto* out = reinterpret_cast<uint32_t*>(pixels + std::size_t{y} *
                                                                 static_cast<std::size_t>(stride));
            for (int x = 0; x < w; ++x, in += 4) {
                // The source holds R, G, B, A bytes; cairo's ARGB32 is one native 32-bit word with
                // alpha on top.
                const uint32_t a = in[3];
                // Adding 127 rounds to the nearest value: c = 200 at a = 128 gives 25727 / 255 =
                // 100. Opaque pixels skip the division, with the same result.
                auto pm = [a](uint32_t c) { return a == 255 ? c : (c * a + 127) / 255; };
                out[x] = (a << 24) | (pm(in[0]) << 16) | (pm(in[1]) << 8) | pm(in[2]);
            }
        }
    };
    // A display's frame in bands: at 4K one pass took 10-21 ms
    // of the time before the overlay can open.
    const auto height = static_cast<uint32_t>(h);
    // 800 × 600 is 480,000 pixels and stays in one band; 1920 × 1080 is 2,073,600 and is split.
    const unsigned bands =
        uint64_t{image.width()} * image.height() >= kBandMinPixels ? image::band_count() : 1;
    image::run_bands(on, bands, [&](unsigned i) {
        const auto rows = image::band_rows(height, bands, i);
        convert(rows.first, rows.count);
    });
    // From here on cairo measures the surface in logical pixels: 3840 pixels at scale 2 are 1920
    // units wide.
    cairo_surface_set_device_scale(surface_, scale_, scale_);
}

// Exactly one of the two happens. A surface passed in without a give_back is therefore destroyed
// here, and the caller must not destroy it as well.
Backdrop::~Backdrop() {
    if (give_back_)
        give_back_(surface_);
    else
        cairo_surface_destroy(surface_);
}

double Backdrop::logical_width() const { return cairo_image_surface_get_width(surface_) / scale_; }
double Backdrop::logical_height() const {
    return cairo_image_surface_get_height(surface_) / scale_;
}

// Goes right of and below the pointer, and flips each axis on its own when there is no room. On a
// 1920 × 1080 surface, x = 1800 would end at 1944, so left becomes 1800 - 24 - 120 = 1656. At y =
// 950 the loupe and label room would end at 1118, so top becomes 950 - 24 - 120 - 24 = 782.
LogicalPoint loupe_position(LogicalPoint p, double width, double height) {
    double left = p.x + kLoupeOffset;
    if (left + kLoupeCanvas > width) left = p.x - kLoupeOffset - kLoupeCanvas;
    double top = p.y + kLoupeOffset;
    if (top + kLoupeCanvas + kLoupeLabelRoom > height)
        top = p.y - kLoupeOffset - kLoupeCanvas - kLoupeLabelRoom;
    return {left, top};
}

LogicalRect badge_box(const OverlayBadge& badge) {
    return pill_box(badge, pill_layout(measuring_context(), badge).get());
}

namespace {

void paint_below_badges(cairo_t* cr, const Backdrop& backdrop, const OverlayDrawState& state) {
    const double width = backdrop.logical_width();
    const double height = backdrop.logical_height();
    cairo_save(cr);
    // SOURCE replaces what the window held instead of blending with it, so nothing of the previous
    // frame shows through.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, backdrop.surface(), 0, 0);
    // One device pixel of the image on each device pixel of the window.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    // The shade: the whole surface, minus the highlight (even-odd).
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, width, height);
    // Inside the highlight a point lies in two rectangles, an even count, so the fill leaves it
    // out.
    if (state.highlight) {
        const auto& h = *state.highlight;
        cairo_rectangle(cr, h.x, h.y, h.width, h.height);
    }
    cairo_set_source_rgba(cr, 0x03 / 255.0, 0x04 / 255.0, 0x04 / 255.0, 0x85 / 255.0);
    cairo_fill(cr);

    if (state.highlight) {
        const auto& h = *state.highlight;
        cairo_rectangle(cr, h.x, h.y, h.width, h.height);
        if (state.window_style) {
            set_rgba(cr, 0xf7f8f8, 0x24 / 255.0);
            // Keeps the rectangle's path, which the stroke below still needs.
            cairo_fill_preserve(cr);
            set_rgba(cr, 0xf7f8f8, 1);
            cairo_set_line_width(cr, 2);
        } else {
            const double dashes[] = {4, 3};
            cairo_set_dash(cr, dashes, 2, 0);
            set_rgba(cr, 0xffffff, 1);
            cairo_set_line_width(cr, 1);
        }
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }

    if (state.guides && state.pointer) {
        set_rgba(cr, 0xffffff, 0x80 / 255.0);
        cairo_rectangle(cr, 0, state.pointer->y, width, 1);
        cairo_rectangle(cr, state.pointer->x, 0, 1, height);
        // Under the even-odd rule the crossing of the two lines would stay empty. Winding fills
        // both in one go, so the crossing is no brighter than the rest.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace

void paint_loupe_block(cairo_t* cr, const Backdrop& backdrop, LogicalPoint p) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, kLoupeCanvas, kLoupeCanvas);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    const double scale = backdrop.scale();
    const double cx = std::floor(p.x * scale);
    const double cy = std::floor(p.y * scale);
    // Device pixel (cx - 7, cy - 7) lands on the canvas's origin, each one 8 × 8.
    cairo_save(cr);
    // With this scale one logical unit of the image is 8 × scale canvas pixels, so one device
    // pixel is 8. At scale 2 and p.x = 100.3, cx is 200 and pixel 193 sits at 96.5 units; the
    // offset of -96.5 puts it at 0, and pixel 200 at 7 × 8 = 56.
    cairo_scale(cr, kCell * scale, kCell * scale);
    cairo_set_source_surface(cr, backdrop.surface(), -(cx - kHalfBlock) / scale,
                             -(cy - kHalfBlock) / scale);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // Beyond the image's edge the source is transparent, which leaves the black painted above.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    cairo_paint(cr);
    cairo_restore(cr);
    // The centre cell spans 56 to 64. A 1-px line centred on 56.5 and 63.5 stays wholly inside it.
    cairo_rectangle(cr, 56.5, 56.5, 7, 7);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

namespace {

void paint_loupe(cairo_t* cr, const Backdrop& backdrop, const OverlayDrawState& state) {
    if (!state.loupe || !state.pointer) return;
    const auto at =
        loupe_position(*state.pointer, backdrop.logical_width(), backdrop.logical_height());
    const double cx = at.x + kLoupeBox / 2;
    const double cy = at.y + kLoupeBox / 2;
    cairo_save(cr);
    // Outer ring 0 0 0 1px #0009, then the 2-px border in --snow.
    cairo_arc(cr, cx, cy, kLoupeBox / 2 + 1, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0x99 / 255.0);
    cairo_fill(cr);
    // Each disc covers the middle of the one before, so only rims remain: dark from radius 62 to
    // 63, light from 60 to 62.
    cairo_arc(cr, cx, cy, kLoupeBox / 2, 0, 2 * M_PI);
    set_rgba(cr, 0xf7f8f8, 1);
    cairo_fill(cr);
    // The clip cuts the square block to a circle. It is set before the translation, while cx and
    // cy still count from the surface's origin.
    cairo_arc(cr, cx, cy, kLoupeCanvas / 2, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_translate(cr, at.x + kLoupeBorder, at.y + kLoupeBorder);
    paint_loupe_block(cr, backdrop, *state.pointer);
    cairo_restore(cr);
}

}  // namespace

// The order is the stacking order: the loupe covers badges, and its label covers the loupe.
void paint_overlay(cairo_t* cr, const Backdrop& backdrop, const OverlayDrawState& state) {
    paint_below_badges(cr, backdrop, state);
    for (const auto& badge : state.badges) paint_badge(cr, badge);
    paint_loupe(cr, backdrop, state);
    if (state.label) paint_badge(cr, *state.label);
}

// Boxes of both states are needed: the old ones to erase, the new ones to draw. They may overlap
// or repeat, since parts that did not change are listed too.
std::vector<LogicalRect> overlay_damage(const OverlayDrawState& before,
                                        const OverlayDrawState& after, double width,
                                        double height) {
    std::vector<LogicalRect> boxes;
    if (before == after) return boxes;
    add_state_boxes(boxes, before, width, height);
    add_state_boxes(boxes, after, width, height);
    return boxes;
}

std::vector<cairo_rectangle_int_t> overlay_damage_areas(const OverlayDrawState& before,
                                                        const OverlayDrawState& after, double width,
                                                        double height) {
    // Clamped first, because converting a double outside int's range is undefined behaviour.
    auto whole = [](double v, auto round) {
        return static_cast<int>(round(std::clamp(v, -1e7, 1e7)));
    };
    const auto floor = [](double v) { return std::floor(v); };
    const auto ceil = [](double v) { return std::ceil(v); };
    std::vector<cairo_rectangle_int_t> areas;
    for (const auto& box : overlay_damage(before, after, width, height)) {
        // Rounds the near edges down and the far edges up, then subtracts. A box from -0.5 to 2.5
        // becomes x = -1 and width 3 - (-1) = 4; rounding the width alone would give 3 and miss
        // the last pixel.
        const int x = whole(box.x, floor), y = whole(box.y, floor);
        areas.push_back(
            {x, y, whole(box.x + box.width, ceil) - x, whole(box.y + box.height, ceil) - y});
    }
    return areas;
}

}  // namespace kelpmoor_lib::overlay
