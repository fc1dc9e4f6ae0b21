// The overlay's kept frame memory against a real X server: what is written into a surface is
// what the server paints, the first time and after the surface was kept and written again.

#include "shell/frame_surfaces.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstring>

#include "shell/main_thread.hpp"

namespace {

namespace km = kelpmoor_lib;

constexpr int kSide = 64;

void fill(cairo_surface_t* s, uint32_t argb) {
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) std::memcpy(data + y * stride + x * 4, &argb, 4);
}

// Painted onto a server-side surface and read back: the colour the X server holds.
uint32_t painted_by_server(cairo_surface_t* frame) {
    GdkWindow* root = gdk_screen_get_root_window(gdk_screen_get_default());
    cairo_surface_t* target =
        gdk_window_create_similar_surface(root, CAIRO_CONTENT_COLOR_ALPHA, kSide, kSide);
    EXPECT_EQ(cairo_surface_get_type(target), CAIRO_SURFACE_TYPE_XLIB);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_t* back = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cr = cairo_create(back);
    cairo_set_source_surface(cr, target, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(back);
    uint32_t pixel = 0;
    std::memcpy(&pixel,
                cairo_image_surface_get_data(back) +
                    (kSide / 2) * cairo_image_surface_get_stride(back) + (kSide / 2) * 4,
                4);
    cairo_surface_destroy(back);
    cairo_surface_destroy(target);
    return pixel;
}

// A display's surface (shared memory) and plain memory that has been painted to the server:
// cairo keeps something of each paint, and a kept surface must not show the last frame.
TEST(FrameSurfaces, AKeptSurfaceShowsWhatWasWrittenLast) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    km::shell::detail::start_main_queue();
    struct Case {
        const char* name;
        cairo_surface_t* (*make)();
    };
    const Case cases[] = {
        {"display", [] { return km::shell::new_frame_surface(kSide, kSide); }},
        {"plain",
         [] {
             auto* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
             cairo_surface_mark_dirty(s);
             return s;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cairo_surface_t* frame = c.make();
        fill(frame, 0xffff0000);
        EXPECT_EQ(painted_by_server(frame), 0xffff0000u);
        km::shell::give_frame_surface(frame);
        cairo_surface_t* again = km::shell::kept_frame_surface(kSide, kSide);
        ASSERT_EQ(again, frame);
        EXPECT_EQ(km::shell::kept_frame_surface(kSide, kSide), nullptr);
        EXPECT_EQ(km::shell::kept_frame_surface(kSide + 1, kSide), nullptr);
        fill(again, 0xff0000ff);
        EXPECT_EQ(painted_by_server(again), 0xff0000ffu);
        cairo_surface_destroy(again);
    }
}

}  // namespace
