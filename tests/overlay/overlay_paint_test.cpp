/*
 * Paints overlay states onto in-memory cairo surfaces and compares single pixels, or whole
 * canvases, with what the state calls for. A Backdrop is built from a generated image and a scale,
 * a Canvas supplies the drawing context, and the paint functions draw the backdrop, shade,
 * cut-out, guides, loupe and badges from an OverlayDrawState. Parsing of draw states and the
 * computation of damaged areas are checked as well. The last test joins the two halves: it
 * repaints only the damage between two states and expects the same picture as a full paint.
 */
#include "overlay/overlay_paint.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fakes/test_bands.hpp"

namespace {

using namespace kelpmoor_lib;
using overlay::Backdrop;
using overlay::OverlayBadge;
using overlay::OverlayDrawState;

// An image of one flat colour.
image::SharedImage flat(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return image::RgbaImage::make(w, h, std::move(px));
}

// Sizes given to the constructor are logical; the surface behind it has w * scale by h * scale
// device pixels. Painting uses logical coordinates through the device scale, while at() and
// first_difference() read device pixels.
struct Canvas {
    explicit Canvas(int w, int h, double scale = 1)
        : surface(make(w, h, scale)), cr(cairo_create(surface)) {}
    static cairo_surface_t* make(int w, int h, double scale) {
        auto* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w * scale),
                                             static_cast<int>(h * scale));
        // With the device scale set, a 400 × 300 canvas at scale 2 has 800 × 600 pixels, but the
        // paint code still draws in 400 × 300 units.
        cairo_surface_set_device_scale(s, scale, scale);
        return s;
    }
    ~Canvas() {
        // The context holds its own reference to the surface, so the surface is freed only once
        // both calls have run.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    uint32_t at(int x, int y) {
        // Cairo may still hold drawing back; it must be flushed before the pixel memory is read
        // directly.
        cairo_surface_flush(surface);
        const auto* row = cairo_image_surface_get_data(surface) +
                          static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
        // The stride is in bytes, so the row is found through the byte pointer before the cast to
        // 32-bit pixels. The mask drops alpha, which lets tests compare with plain 0xRRGGBB
        // values.
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
    }
    // The first device pixel where the two differ by more than a few levels in a channel, as
    // "x,y: seen for wanted", or empty. Cairo rasterises an antialiased edge a few levels
    // apart when it is clipped (measured: up to 9); a stale guide, badge or label differs by
    // far more.
    std::string first_difference(Canvas& other) {
        cairo_surface_flush(surface);
        cairo_surface_flush(other.surface);
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        // Each colour channel is compared on its own, with a difference of 24 still allowed:
        // 0x102030 against 0x102048 passes, 0x102049 does not.
        auto apart = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xff) -
                             static_cast<int>((b >> shift) & 0xff)) > 24)
                    return true;
            return false;
        };
        // The bounds come from this canvas, so the other one must be at least as large. Scanning
        // by rows reports the topmost difference, and the leftmost within that row.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (apart(at(x, y), other.at(x, y)))
                    return fmt::format("{},{}: {:06x} for {:06x}", x, y, at(x, y), other.at(x, y));
        return {};
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

TEST(OverlayPaint, BackdropHoldsEveryPixelPremultipliedAtEverySize) {
    // Small frames are converted on the calling thread, display-sized ones in bands: every row
    // of both must come out, in cairo's order, premultiplied.
    for (const auto& [w, h] : {std::pair{37u, 11u}, std::pair{1024u, 600u}}) {
        std::vector<uint8_t> px(size_t{w} * h * 4);
        // Every third diagonal is half transparent and the rest is opaque, so a conversion that
        // skips premultiplying fails, as does one that applies a single alpha to a whole row.
        auto alpha = [](size_t x, size_t y) {
            return static_cast<uint8_t>((x + y) % 3 ? 255 : 128);
        };
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                uint8_t* p = &px[(y * w + x) * 4];
                // The casts wrap at 256, so in the wide image column 300 has red 44. Red follows x
                // and green follows y, which makes swapped channels or misplaced rows visible.
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x ^ y);
                p[3] = alpha(x, y);
            }
        const Backdrop backdrop(*image::RgbaImage::make(w, h, std::move(px)), 1.0,
                                kelpmoor_test::inline_bands());
        cairo_surface_t* s = backdrop.surface();
        const auto* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        // All mismatches are counted but only the first is printed; a systematic error in the
        // large image would otherwise report up to 614400 failures.
        size_t wrong = 0;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                const uint32_t a = alpha(x, y);
                auto pm = [a](uint32_t c) {
                    // Multiplies by alpha / 255 and rounds to nearest: for c = 3 and a = 128, 384
                    // / 255 is 1 with remainder 129, which gives 2. With a = 255 the channel is
                    // unchanged.
                    return (c & 0xff) * a / 255 + ((c & 0xff) * a % 255 > 127);
                };
                // CAIRO_FORMAT_ARGB32 is a native 32-bit word with alpha on top, then red, green
                // and blue. Building the expected value as a number keeps the check independent of
                // byte order.
                const uint32_t want = a << 24 | pm(static_cast<uint32_t>(x)) << 16 |
                                      pm(static_cast<uint32_t>(y)) << 8 |
                                      pm(static_cast<uint32_t>(x ^ y));
                const uint32_t seen =
                    reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
                if (seen != want && wrong++ == 0)
                    ADD_FAILURE() << w << "x" << h << " at " << x << "," << y << ": " << std::hex
                                  << seen << " for " << want;
            }
        EXPECT_EQ(wrong, 0u) << w << "x" << h;
    }
}

TEST(OverlayPaint, LoupeAtTheOriginHasSevenBlackRowsAndColumns) {
    // A white image makes the black area outside it unmistakable.
    const Backdrop backdrop(*flat(64, 64, 255, 255, 255), 1.0, kelpmoor_test::inline_bands());
    Canvas canvas(120, 120);
    overlay::paint_loupe_block(canvas.cr, backdrop, {0, 0});
    // Device pixels -7..-1 lie outside the image: canvas pixels 0..55 stay black.
    for (int i = 0; i < 56; i += 5) {
        EXPECT_EQ(canvas.at(i, 100), 0x000000u) << i;
        EXPECT_EQ(canvas.at(100, i), 0x000000u) << i;
    }
    // The last black pixel: seven cells of 8 pixels end at 55, and the centre cell starts at 56.
    EXPECT_EQ(canvas.at(55, 100), 0x000000u);
    // Canvas pixel 100 lies in cell 12 of 15, five to the right of and below the centre, so it
    // shows device pixel (5, 5), which is inside the image.
    EXPECT_EQ(canvas.at(100, 100), 0xffffffu);
    EXPECT_EQ(canvas.at(70, 70), 0xffffffu);
    // The centre cell's outline is near-white over white, the image pixel under the pointer.
    EXPECT_NE(canvas.at(56, 60), 0x000000u);
}

TEST(OverlayPaint, LoupeMagnifiesTheDevicePixelUnderThePointer) {
    // At scale 1.5 the pointer (10.4, 20.0) lies on device pixel (15, 30): paint it red.
    std::vector<uint8_t> px(size_t{40} * 40 * 4, 255);
    // 10.4 × 1.5 is 15.6, which falls in column 15, and 20 × 1.5 is row 30. The buffer starts out
    // white, so clearing green and blue leaves red.
    uint8_t* p = &px[(size_t{30} * 40 + 15) * 4];
    p[1] = p[2] = 0;
    const Backdrop backdrop(*image::RgbaImage::make(40, 40, std::move(px)), 1.5,
                            kelpmoor_test::inline_bands());
    Canvas canvas(120, 120);
    overlay::paint_loupe_block(canvas.cr, backdrop, {10.4, 20.0});
    // The centre cell covers canvas pixels 56 to 63 both ways. Row 70 belongs to the next cell,
    // device pixel (15, 31), which is still white.
    EXPECT_EQ(canvas.at(60, 60), 0xff0000u);  // the centre cell
    EXPECT_EQ(canvas.at(60, 70), 0xffffffu);  // the one below
}

TEST(OverlayPaint, ShadeCutOutAndGuides) {
    const Backdrop backdrop(*flat(200, 100, 255, 255, 255), 1.0, kelpmoor_test::inline_bands());
    Canvas canvas(200, 100);
    OverlayDrawState state;
    // The cut-out spans x 50 to 90 and y 20 to 50, so (70, 35) is its middle and (10, 10) lies
    // well outside.
    state.highlight = geometry::LogicalRect{50, 20, 40, 30};
    overlay::paint_overlay(canvas.cr, backdrop, state);
    const uint32_t shaded = canvas.at(10, 10);
    EXPECT_LT(shaded & 0xff, 0x90u);          // about half dark
    EXPECT_EQ(canvas.at(70, 35), 0xffffffu);  // inside the cut-out: the image itself

    // The same canvas is painted again without the cut-out. Its former place must end up exactly
    // as dark as the rest of the shade.
    state.highlight.reset();
    state.guides = true;
    state.pointer = geometry::LogicalPoint{120, 60};
    overlay::paint_overlay(canvas.cr, backdrop, state);
    EXPECT_EQ(canvas.at(70, 35), shaded);
    // Each probe lies on one guide and far from the other, so a missing guide cannot be hidden by
    // its partner.
    EXPECT_GT(canvas.at(120, 5) & 0xff, shaded & 0xff);  // the vertical guide
    EXPECT_GT(canvas.at(5, 60) & 0xff, shaded & 0xff);   // the horizontal one
}

TEST(OverlayPaint, DrawStatesFromThePage) {
    auto state = overlay::parse_draw_state(
        R"({"highlight":{"x":1,"y":2,"width":3,"height":4},"style":"window","guides":false,)"
        R"("pointer":{"x":5.5,"y":6},"loupe":true})");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->highlight, (geometry::LogicalRect{1, 2, 3, 4}));
    EXPECT_TRUE(state->window_style);
    EXPECT_EQ(state->pointer, (geometry::LogicalPoint{5.5, 6}));
    EXPECT_TRUE(state->loupe);
    // Members left out of the JSON come back as an empty list or an empty optional, not as an
    // error.
    EXPECT_TRUE(state->badges.empty());
    EXPECT_FALSE(state->label);
    auto labelled = overlay::parse_draw_state(
        R"({"badges":[{"left":1,"top":2,"text":"4 × 3"}],"label":{"centre":5,"top":6,"text":"7, 8"}})");
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->badges,
              (std::vector<OverlayBadge>{{OverlayBadge::Kind::Badge, 1, 2, "4 × 3"}}));
    // A label sends its centre and a badge its left edge, yet both land in the same field; the
    // kind tells later code how to read it.
    EXPECT_EQ(labelled->label, (OverlayBadge{OverlayBadge::Kind::Label, 5, 6, "7, 8"}));
    // A single bad member rejects the whole state: a wrong container type, a missing member, a
    // number too large for a double, a negative width, text that is not JSON, or a label placed by
    // its left edge.
    for (const char* bad :
         {"[]", "{\"highlight\":{\"x\":1}}", "{\"pointer\":{\"x\":1e999,\"y\":0}}",
          "{\"highlight\":{\"x\":0,\"y\":0,\"width\":-1,\"height\":1}}", "nope", "{\"badges\":{}}",
          "{\"badges\":[{\"left\":1,\"top\":2}]}",
          "{\"label\":{\"left\":1,\"top\":2,\"text\":\"x\"}}"})
        EXPECT_FALSE(overlay::parse_draw_state(bad)) << bad;
    // Only what changed is repainted: a moving pointer with guides touches two strips and
    // the loupe's old and new places.
    overlay::OverlayDrawState a, b;
    a.pointer = geometry::LogicalPoint{100, 100};
    a.guides = a.loupe = true;
    b = a;
    b.pointer = geometry::LogicalPoint{101, 100};
    EXPECT_EQ(overlay::overlay_damage(a, b, 1920, 1080).size(), 6u);
    // Equal states have no damage, so sending the same state again costs no repaint.
    EXPECT_TRUE(overlay::overlay_damage(a, a, 1920, 1080).empty());
}

TEST(OverlayPaint, BadgesAndTheLabelShowOverTheShade) {
    const Backdrop backdrop(*flat(300, 200, 255, 255, 255), 1.0, kelpmoor_test::inline_bands());
    Canvas canvas(300, 200);
    OverlayDrawState state;
    state.pointer = geometry::LogicalPoint{40, 30};
    state.loupe = true;
    state.badges = {{OverlayBadge::Kind::Badge, 180.4, 20, "400 × 300"}};
    // The label belongs to the loupe's position: 40 + 86 = 126 and 30 + 154 = 184, the same
    // offsets that the repaint test below uses.
    state.label = OverlayBadge{OverlayBadge::Kind::Label, 126, 184, "40, 30"};
    overlay::paint_overlay(canvas.cr, backdrop, state);
    const auto badge = overlay::badge_box(state.badges[0]);
    EXPECT_EQ(badge.x, 180);  // on whole pixels
    EXPECT_EQ(badge.y, 20);
    // The border, then the dark fill with light text inside.
    EXPECT_EQ(canvas.at(static_cast<int>(badge.x + badge.width / 2), 20), 0x34343au);
    // Just inside the top left corner, past the border and before the text begins.
    EXPECT_EQ(canvas.at(static_cast<int>(badge.x) + 5, static_cast<int>(badge.y) + 3), 0x08090au);
    int light = 0;
    // Walks along the middle line of the badge. The fill has a blue value of only 0x0a, so
    // brighter pixels there must come from the text.
    for (int x = static_cast<int>(badge.x); x < badge.x + badge.width; ++x)
        if ((canvas.at(x, static_cast<int>(badge.y + badge.height / 2)) & 0xff) > 0x80) ++light;
    EXPECT_GT(light, 3) << "no text in the badge";
    // The label is centred on its x, below the loupe, and smaller than the badge's text.
    const auto label = overlay::badge_box(*state.label);
    // The box snaps to whole pixels, which can move its centre by up to half a pixel.
    EXPECT_NEAR(label.x + label.width / 2, 126, 0.5);
    EXPECT_EQ(canvas.at(static_cast<int>(label.x) + 4, static_cast<int>(label.y) + 3), 0x08090au);
    EXPECT_LT(label.height, badge.height);
    // Text is never markup: the tags take room like any other characters.
    const auto plain = overlay::badge_box({OverlayBadge::Kind::Badge, 0, 0, "A – B"});
    // If the tags were read as markup, both texts would show the same characters and the widths
    // would be about equal. Seven extra characters must add more than 20 pixels.
    const auto tagged = overlay::badge_box({OverlayBadge::Kind::Badge, 0, 0, "<b>A</b> – B"});
    EXPECT_GT(tagged.width, plain.width + 20);
}

// Repainting only the damage of a change must give what a full paint of the new state gives:
// no stale copy of a moved guide, loupe, badge or label anywhere.
TEST(OverlayPaint, RepaintingTheDamageEqualsAFullPaint) {
    constexpr int kW = 400, kH = 300;
    // Sized for the larger scale: 800 × 600 pixels of four bytes. The run at scale 1 uses only the
    // beginning of it.
    std::vector<uint8_t> px(size_t{kW} * 2 * kH * 2 * 4);
    // Neighbouring pixels in a row differ by 28 modulo 256 in every colour channel, above the
    // tolerance of 24, so unshaded image content that is off by one pixel gets noticed. Every
    // fourth byte is alpha and stays opaque.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : i * 7);
    OverlayDrawState hover;
    hover.pointer = geometry::LogicalPoint{100.5, 80};
    hover.guides = hover.loupe = true;
    hover.label = OverlayBadge{OverlayBadge::Kind::Label, 186.5, 234, "101, 80"};
    // Takes the state by value and changes only the pointer and its label, so guides, loupe,
    // highlight and badges carry over from the state passed in. The offsets match hover: 100.5 +
    // 86 = 186.5 and 80 + 154 = 234.
    auto moved = [](OverlayDrawState s, double x, double y, std::string text) {
        s.pointer = geometry::LogicalPoint{x, y};
        s.label = OverlayBadge{OverlayBadge::Kind::Label, x + 86, y + 154, std::move(text)};
        return s;
    };
    OverlayDrawState drag = moved(hover, 160, 120, "160, 120");
    drag.guides = false;
    // Runs from the hover position (100.5, 80) to the new pointer (160, 120), which gives 59.5 ×
    // 40. The half pixel puts an edge between device pixels at scale 1.
    drag.highlight = geometry::LogicalRect{100.5, 80, 59.5, 40};
    drag.badges = {{OverlayBadge::Kind::Badge, 100.5, 54, "60 × 40"}};
    OverlayDrawState shrunk = moved(drag, 110, 90, "110, 90");
    shrunk.highlight = geometry::LogicalRect{100.5, 80, 9.5, 10};
    shrunk.badges = {{OverlayBadge::Kind::Badge, 100.5, 54, "10 × 10"}};
    OverlayDrawState pick;
    pick.pointer = geometry::LogicalPoint{50, 50};
    pick.window_style = true;
    pick.highlight = geometry::LogicalRect{20, 20, 200, 100};
    pick.badges = {{OverlayBadge::Kind::Badge, 28, 28, "Dateien – ein langer Titel"}};
    // The pointer and the window style remain, so the damage has to come from the highlight and
    // the badge disappearing.
    OverlayDrawState unpicked = pick;
    unpicked.highlight.reset();
    unpicked.badges.clear();
    const struct {
        const char* name;
        OverlayDrawState before, after;
    } cases[] = {
        {"nothing to hover", OverlayDrawState{}, hover},
        {"hover 1 px with a shorter label", hover, moved(hover, 101.5, 80, "102, 80")},
        {"hover far", hover, moved(hover, 300, 250, "300, 250")},
        {"loupe flips at the corner", hover, moved(hover, 390, 290, "390, 290")},
        {"press: guides give way to the cut-out", hover, drag},
        {"drag shrinks, the badge gets shorter", drag, shrunk},
        {"release", shrunk, hover},
        {"window pick to nothing", pick, unpicked},
    };
    // At scale 2 the coordinate 100.5 falls on device pixel 201 exactly, while at scale 1 it lies
    // between two pixels. Rounding the damage must hold for both.
    for (const double scale : {1.0, 2.0}) {
        const Backdrop backdrop(
            *image::RgbaImage::make(
                static_cast<uint32_t>(kW * scale), static_cast<uint32_t>(kH * scale),
                std::vector<uint8_t>(px.begin(),
                                     px.begin() + static_cast<long>(kW * scale * kH * scale * 4))),
            scale, kelpmoor_test::inline_bands());
        for (const auto& c : cases) {
            Canvas incremental(kW, kH, scale), full(kW, kH, scale);
            overlay::paint_overlay(incremental.cr, backdrop, c.before);
            const auto areas = overlay::overlay_damage_areas(c.before, c.after, kW, kH);
            // Without any rectangle the clip below would be empty and the repaint would draw
            // nothing, so missing damage is reported here by name.
            ASSERT_FALSE(areas.empty()) << c.name;
            // Saving and restoring keeps the clip from outliving this repaint. The rectangles are
            // gathered in one path, so the clip is their union.
            cairo_save(incremental.cr);
            for (const auto& a : areas)
                cairo_rectangle(incremental.cr, a.x, a.y, a.width, a.height);
            cairo_clip(incremental.cr);
            // Paints the complete new state, but only the damaged areas can change. Anything of
            // the old state outside them stays and shows up in the comparison.
            overlay::paint_overlay(incremental.cr, backdrop, c.after);
            cairo_restore(incremental.cr);
            overlay::paint_overlay(full.cr, backdrop, c.after);
            EXPECT_EQ(incremental.first_difference(full), "") << c.name << " at scale " << scale;
        }
    }
}

}  // namespace
