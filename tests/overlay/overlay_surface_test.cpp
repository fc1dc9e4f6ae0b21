/*
 * Drives an overlay surface the way a shell would: input goes in and comes back as an event for
 * the page, commands carry draw states, and paint() draws the result into a cairo context. The
 * surfaces are made by one factory from window options holding a frozen image and a logical width,
 * plus optional frame memory that must be handed back. The tests cover the button numbering, which
 * commands are accepted, the cursor that follows the state, the scale, and the release of that
 * memory.
 */
#include "overlay/overlay_surface.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/test_bands.hpp"

namespace {

using namespace kelpmoor_lib;
using shell::SurfaceInput;
using Kind = SurfaceInput::Kind;

// Left half red, right half blue.
image::SharedImage halves(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size() / 4; ++i) {
        // The column decides the half. For an odd width the left part is the narrower one: with w
        // = 5, columns 0 and 1 are red.
        const bool left = i % w < w / 2;
        px[i * 4 + 0] = left ? 255 : 0;
        px[i * 4 + 2] = left ? 0 : 255;
        px[i * 4 + 3] = 255;
    }
    return image::RgbaImage::make(w, h, std::move(px));
}

platform::WindowOptions overlay_options(image::SharedImage backdrop, int logical_width,
                                        bool takes_draw_state = true) {
    platform::WindowOptions o;
    o.backdrop = std::move(backdrop);
    // The height does not match the backdrop. The scale expected by the paint test, 200 / 100 = 2,
    // comes from the width alone.
    o.size = std::pair{logical_width, 1};
    o.takes_draw_state = takes_draw_state;
    return o;
}

TEST(OverlayInput, TellsThePageWhatHappenedInItsOwnNumbering) {
    const struct {
        SurfaceInput input;
        const char* want;
    } cases[] = {
        {{Kind::Down, 10.5, 20, 1, {}}, R"({"button":0,"kind":"down","x":10.5,"y":20.0})"},
        {{Kind::Up, 3, 4, 3, {}}, R"({"button":2,"kind":"up","x":3.0,"y":4.0})"},
        {{Kind::Down, 0, 0, 2, {}}, R"({"button":1,"kind":"down","x":0.0,"y":0.0})"},
        // A press GDK numbers 0 stays the primary one, never wraps around.
        {{Kind::Down, 0, 0, 0, {}}, R"({"button":0,"kind":"down","x":0.0,"y":0.0})"},
        {{Kind::Move, 7, 8, 0, {}}, R"({"kind":"move","x":7.0,"y":8.0})"},
        {{Kind::Key, 0, 0, 0, "Escape"}, R"({"key":"Escape","kind":"key"})"},
    };
    for (const auto& c : cases) {
        // Comparing parsed JSON ignores the order of members, so only names and values matter.
        EXPECT_EQ(nlohmann::json::parse(overlay::input_payload(c.input)),
                  nlohmann::json::parse(c.want))
            << c.want;
    }
    auto surface = overlay::make_overlay_surface(overlay_options(halves(4, 1), 4), {},
                                                 kelpmoor_test::inline_bands());
    // Input is answered with an event to forward to the page; its name is what the page listens
    // for.
    const auto event = surface->input({Kind::Key, 0, 0, 0, "Escape"});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, "overlay-input");
}

TEST(OverlaySurface, TakesOnlyItsDrawStateAndOnlyWhereAllowed) {
    auto surface = overlay::make_overlay_surface(overlay_options(halves(200, 100), 200), {},
                                                 kelpmoor_test::inline_bands());
    // The result has two layers: an empty outer value means that the command is not this
    // surface's, and the inner one tells success from an error. That is why the checks below test
    // both.
    EXPECT_FALSE(surface->command("plugin:event|listen", "{}")) << "another command is the shell's";
    const auto bad = surface->command("plugin:overlay|draw", "{\"highlight\": {\"x\": 1}}");
    ASSERT_TRUE(bad && !*bad);
    EXPECT_EQ(bad->error(), "plugin:overlay|draw needs a draw state");

    // A window picked: its highlight repaints where it lies, the same state again nothing.
    constexpr const char* kPicked =
        R"({"highlight": {"x": 10, "y": 10, "width": 20, "height": 20}, "style": "window"})";
    // The first pass changes the state and must return areas to repaint. The second sends the same
    // state and must return none, while the cursor stays the same.
    for (const bool first : {true, false}) {
        const auto drawn = surface->command("plugin:overlay|draw", kPicked);
        ASSERT_TRUE(drawn && *drawn);
        EXPECT_EQ((*drawn)->empty(), !first);
        EXPECT_EQ(surface->cursor(), "pointer");
    }
    // Leaving the window style also has to change the cursor back, so it follows the latest state
    // rather than the first.
    ASSERT_TRUE(*surface->command("plugin:overlay|draw", R"({"style": "area"})"));
    EXPECT_EQ(surface->cursor(), "crosshair");

    // The draw state is valid, so the error can only come from the option that forbids drawing.
    auto refusing = overlay::make_overlay_surface(overlay_options(halves(200, 100), 200, false), {},
                                                  kelpmoor_test::inline_bands());
    const auto refused = refusing->command("plugin:overlay|draw", R"({"style": "area"})");
    ASSERT_TRUE(refused && !*refused);
    EXPECT_EQ(refused->error(), "Command plugin:overlay|draw not allowed by ACL");
}

// A 200 × 100 frozen display on a window 100 logical pixels wide: two device pixels to each
// logical one, so the right half starts at logical x 50.
TEST(OverlaySurface, PaintsItsBackdropAtTheScaleOfTheWindowsLogicalSize) {
    auto surface = overlay::make_overlay_surface(overlay_options(halves(200, 100), 100), {},
                                                 kelpmoor_test::inline_bands());
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50);
    cairo_t* cr = cairo_create(target);
    surface->paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target));
    const auto blue_of = [](uint32_t argb) { return argb & 0xff; };
    const auto red_of = [](uint32_t argb) { return (argb >> 16) & 0xff; };
    // Pixels 45 and 55 lie on either side of the boundary at 50, with some room for smoothing.
    // Comparing red with blue, instead of exact values, still works when the picture is darkened.
    EXPECT_GT(red_of(row[45]), blue_of(row[45]));
    EXPECT_GT(blue_of(row[55]), red_of(row[55]));
    cairo_surface_destroy(target);
}

int given_back = 0;
// Takes over the surface it is given and releases it, which is why the test never destroys its
// memory itself.
void count_given_back(cairo_surface_t* surface) {
    ++given_back;
    cairo_surface_destroy(surface);
}

TEST(OverlaySurface, HandsItsFrameMemoryBackOnceWhenDropped) {
    // The counter outlives a test run, so repeating the test in the same process would otherwise
    // start from the old count.
    given_back = 0;
    cairo_surface_t* memory = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
    auto surface =
        overlay::make_overlay_surface(overlay_options(halves(8, 4), 8), {memory, count_given_back},
                                      kelpmoor_test::inline_bands());
    // Still zero after construction: the surface keeps the memory for its whole life, and only
    // dropping it gives the memory back.
    EXPECT_EQ(given_back, 0);
    surface.reset();
    EXPECT_EQ(given_back, 1);
}

}  // namespace
