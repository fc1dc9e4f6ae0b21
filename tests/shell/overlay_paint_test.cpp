#include "shell/overlay_paint.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace kelpmoor_lib;
using shell::Backdrop;
using shell::OverlayDrawState;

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

struct Canvas {
    explicit Canvas(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
          cr(cairo_create(surface)) {}
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    uint32_t at(int x, int y) {
        cairo_surface_flush(surface);
        const auto* row = cairo_image_surface_get_data(surface) +
                          static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

TEST(OverlayPaint, LoupeAtTheOriginHasSevenBlackRowsAndColumns) {
    const Backdrop backdrop(*flat(64, 64, 255, 255, 255), 1.0);
    Canvas canvas(120, 120);
    shell::paint_loupe_block(canvas.cr, backdrop, {0, 0});
    // Device pixels -7..-1 lie outside the image: canvas pixels 0..55 stay black.
    for (int i = 0; i < 56; i += 5) {
        EXPECT_EQ(canvas.at(i, 100), 0x000000u) << i;
        EXPECT_EQ(canvas.at(100, i), 0x000000u) << i;
    }
    EXPECT_EQ(canvas.at(55, 100), 0x000000u);
    EXPECT_EQ(canvas.at(100, 100), 0xffffffu);
    EXPECT_EQ(canvas.at(70, 70), 0xffffffu);
    // The centre cell's outline is near-white over white, the image pixel under the pointer.
    EXPECT_NE(canvas.at(56, 60), 0x000000u);
}

TEST(OverlayPaint, LoupeMagnifiesTheDevicePixelUnderThePointer) {
    // At scale 1.5 the pointer (10.4, 20.0) lies on device pixel (15, 30): paint it red.
    std::vector<uint8_t> px(size_t{40} * 40 * 4, 255);
    uint8_t* p = &px[(size_t{30} * 40 + 15) * 4];
    p[1] = p[2] = 0;
    const Backdrop backdrop(*image::RgbaImage::make(40, 40, std::move(px)), 1.5);
    Canvas canvas(120, 120);
    shell::paint_loupe_block(canvas.cr, backdrop, {10.4, 20.0});
    EXPECT_EQ(canvas.at(60, 60), 0xff0000u);  // the centre cell
    EXPECT_EQ(canvas.at(60, 70), 0xffffffu);  // the one below
}

TEST(OverlayPaint, ShadeCutOutAndGuides) {
    const Backdrop backdrop(*flat(200, 100, 255, 255, 255), 1.0);
    Canvas canvas(200, 100);
    OverlayDrawState state;
    state.highlight = shell::OverlayBox{50, 20, 40, 30};
    shell::paint_overlay_below(canvas.cr, backdrop, state);
    const uint32_t shaded = canvas.at(10, 10);
    EXPECT_LT(shaded & 0xff, 0x90u);          // about half dark
    EXPECT_EQ(canvas.at(70, 35), 0xffffffu);  // inside the cut-out: the image itself

    state.highlight.reset();
    state.guides = true;
    state.pointer = shell::OverlayPoint{120, 60};
    shell::paint_overlay_below(canvas.cr, backdrop, state);
    EXPECT_EQ(canvas.at(70, 35), shaded);
    EXPECT_GT(canvas.at(120, 5) & 0xff, shaded & 0xff);  // the vertical guide
    EXPECT_GT(canvas.at(5, 60) & 0xff, shaded & 0xff);   // the horizontal one
}

TEST(OverlayPaint, DrawStatesFromThePage) {
    auto state = shell::parse_draw_state(
        R"({"highlight":{"x":1,"y":2,"width":3,"height":4},"style":"window","guides":false,)"
        R"("pointer":{"x":5.5,"y":6},"loupe":true})");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->highlight, (shell::OverlayBox{1, 2, 3, 4}));
    EXPECT_TRUE(state->window_style);
    EXPECT_EQ(state->pointer, (shell::OverlayPoint{5.5, 6}));
    EXPECT_TRUE(state->loupe);
    for (const char* bad :
         {"[]", "{\"highlight\":{\"x\":1}}", "{\"pointer\":{\"x\":1e999,\"y\":0}}",
          "{\"highlight\":{\"x\":0,\"y\":0,\"width\":-1,\"height\":1}}", "nope"})
        EXPECT_FALSE(shell::parse_draw_state(bad)) << bad;
    // Only what changed is repainted: a moving pointer with guides touches two strips and
    // the loupe's old and new places.
    shell::OverlayDrawState a, b;
    a.pointer = shell::OverlayPoint{100, 100};
    a.guides = a.loupe = true;
    b = a;
    b.pointer = shell::OverlayPoint{101, 100};
    EXPECT_EQ(shell::overlay_damage(a, b, 1920, 1080).size(), 6u);
    EXPECT_TRUE(shell::overlay_damage(a, a, 1920, 1080).empty());
}

}  // namespace
