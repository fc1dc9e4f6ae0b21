// Outputs as displays: ids per connector, physical rectangles from the logical layout and the
// mode, fractional scales, turned outputs; and the compositor's pixel formats as RGBA.
#include "platform/wayland/wl_outputs.hpp"

#include <gtest/gtest.h>

#include <array>

#include "fakes/test_bands.hpp"
#include "platform/wayland/wl_screencopy.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

// Checks how outputs become displays and how the compositor's shared memory pictures become RGBA.
// The first tests fill OutputInfo values through this helper and pass them to display_of,
// display_id_of and displays_of. The later ones give shm_to_rgba small hand-written pixels, then a
// large picture whose rows are converted in bands, and compare the bytes.
OutputInfo output(std::string name, int32_t x, int32_t y, int32_t lw, int32_t lh, int32_t mw,
                  int32_t mh, int32_t scale = 1, int32_t transform = 0) {
    OutputInfo o;
    o.global = 7;
    o.name = std::move(name);
    o.x = x, o.y = y, o.logical_width = lw, o.logical_height = lh;
    o.mode_width = mw, o.mode_height = mh, o.scale = scale, o.transform = transform;
    return o;
}

TEST(WaylandOutputs, DisplaysFromTheLayout) {
    // The scale is the mode's width over the logical width, and it also multiplies the origin:
    // 3840 / 2560 = 1.5 puts y = -1440 at -2160, although the output's integer scale says 2. For
    // the turned output the mode's sides swap first; otherwise 1920 / 1080 would give a false
    // scale.
    struct Case {
        const char* what;
        OutputInfo info;
        geometry::PhysicalRect rect;
        double scale;
    } cases[] = {
        {"scale 1 at the origin",
         output("HEADLESS-1", 0, 0, 1920, 1080, 1920, 1080),
         {0, 0, 1920, 1080},
         1.0},
        {"scale 2 right of a 1920 display",
         output("DP-2", 1920, 0, 1920, 1080, 3840, 2160, 2),
         {3840, 0, 3840, 2160},
         2.0},
        {"fractional 1.5 above",
         output("DP-3", 0, -1440, 2560, 1440, 3840, 2160, 2),
         {0, -2160, 3840, 2160},
         1.5},
        {"no xdg-output: the integer scale",
         output("X", 0, 0, 0, 0, 2560, 1600, 2),
         {0, 0, 2560, 1600},
         2.0},
        {"turned by 90 degrees: sides swap",
         output("eDP-1", 0, 0, 1080, 1920, 1920, 1080, 1, 1),
         {0, 0, 1080, 1920},
         1.0},
    };
    for (const auto& c : cases) {
        const Display d = display_of(c.info, true);
        ASSERT_TRUE(d.rect.has_value()) << c.what;
        EXPECT_EQ(*d.rect, c.rect) << c.what;
        // A missing scale becomes 0 and fails the comparison, as no case expects 0.
        EXPECT_DOUBLE_EQ(d.scale.value_or(0), c.scale) << c.what;
        EXPECT_EQ(d.name, c.info.name) << c.what;
    }
}

TEST(WaylandOutputs, OutputWithoutModeIsListedWithAnError) {
    // A mode of 0 x 0 leaves no physical size to compute, so the display stays without a
    // rectangle.
    const Display d = display_of(output("DP-1", 0, 0, 1920, 1080, 0, 0), false);
    EXPECT_FALSE(d.rect.has_value());
    EXPECT_EQ(d.primary, false);
}

TEST(WaylandOutputs, IdsFollowTheConnectorAndTheFirstIsPrimary) {
    // The second argument changes and the id does not: a named output is known by its connector
    // alone.
    EXPECT_EQ(display_id_of("DP-1", 3), display_id_of("DP-1", 9));
    EXPECT_NE(display_id_of("DP-1", 3), display_id_of("DP-2", 3));
    // Even with no name and a number of 0 the id is not 0.
    EXPECT_NE(display_id_of("", 0), 0u);
    // Without a name the number itself is the id.
    EXPECT_EQ(display_id_of("", 12), 12u);

    std::vector<std::unique_ptr<OutputInfo>> outputs;
    outputs.push_back(std::make_unique<OutputInfo>(output("A", 0, 0, 10, 10, 10, 10)));
    outputs.push_back(std::make_unique<OutputInfo>(output("B", 10, 0, 10, 10, 10, 10)));
    // Primary goes by position in the list: the first output has it, whatever its name or place.
    const auto displays = displays_of(outputs);
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].primary, true);
    EXPECT_EQ(displays[1].primary, false);
}

TEST(WaylandScreencopy, ShmFormatsBecomeOpaqueRgba) {
    // Two pixels per row, a stride with padding, two rows.
    const std::array<uint8_t, 24> bytes = {
        1, 2, 3, 0, 4,  5,  6,  0, 99, 99, 99, 99,  // row 0
        7, 8, 9, 0, 10, 11, 12, 0, 99, 99, 99, 99,
    };
    struct Case {
        const char* what;
        uint32_t format;
        bool y_invert;
        std::array<uint8_t, 16> rgba;
    } cases[] = {
        {"XRGB8888 is B, G, R, X",
         WL_SHM_FORMAT_XRGB8888,
         false,
         {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}},
        {"ARGB8888 loses its alpha",
         WL_SHM_FORMAT_ARGB8888,
         false,
         {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}},
        {"XBGR8888 is R, G, B, X",
         WL_SHM_FORMAT_XBGR8888,
         false,
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
        {"y_invert turns the rows over",
         WL_SHM_FORMAT_XBGR8888,
         true,
         {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}},
    };
    for (const auto& c : cases) {
        // The stride is 12 for 8 bytes of pixels; a conversion that took rows as packed would
        // bring the 99s into the second row.
        auto image = shm_to_rgba(bytes.data(), c.format, 2, 2, 12, c.y_invert,
                                 kelpmoor_test::inline_bands());
        ASSERT_TRUE(image.has_value()) << c.what;
        const auto px = (*image)->pixels();
        // Comparing with both ends also checks the length, 16 bytes for 2 x 2 pixels.
        EXPECT_TRUE(std::equal(px.begin(), px.end(), c.rgba.begin(), c.rgba.end())) << c.what;
    }
    // RGB565 has two bytes a pixel, not four, and is refused rather than misread.
    EXPECT_FALSE(shm_to_rgba(bytes.data(), WL_SHM_FORMAT_RGB565, 2, 2, 12, false,
                             kelpmoor_test::inline_bands())
                     .has_value());
}

// Runs the bands last to first, so a band that wrote another's rows would be overwritten late.
class BackwardBands final : public threads::Bands {
  public:
    void run(unsigned bands, const std::function<void(unsigned)>& band) override {
        asked = bands;
        // The test comes before the decrement, so the unsigned counter ends properly: 3 bands run
        // as 2, 1, 0, and 0 bands run none.
        for (unsigned i = bands; i-- > 0;) band(i);
    }
    unsigned asked = 0;
};

TEST(WaylandScreencopy, AnOutputConvertedInBandsHasEveryRowInPlace) {
    // Past the size that is split; an odd height leaves the bands uneven.
    constexpr uint32_t kWidth = 1024, kHeight = 601, kStride = kWidth * 4 + 16;
    std::vector<uint8_t> bytes(std::size_t{kStride} * kHeight);
    // The i * 7 part alone would make rows 16 apart equal, as 16 strides are a multiple of 256
    // bytes. The slow i / 4099 part tells them apart, so a row put in the wrong place is noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 4099);
    for (const bool y_invert : {false, true}) {
        for (const uint32_t format : {WL_SHM_FORMAT_XRGB8888, WL_SHM_FORMAT_XBGR8888}) {
            BackwardBands bands;
            auto image =
                shm_to_rgba(bytes.data(), format, kWidth, kHeight, kStride, y_invert, bands);
            ASSERT_TRUE(image.has_value());
            // Shows that the conversion went through the bands it was given; otherwise the
            // backward order would test nothing.
            EXPECT_GT(bands.asked, 0u);
            const auto px = (*image)->pixels();
            const bool bgrx = format == WL_SHM_FORMAT_XRGB8888;
            // Wrong pixels are counted and reported once per combination, since a check on each of
            // the 615,424 pixels could flood the log.
            std::size_t wrong = 0;
            for (uint32_t y = 0; y < kHeight; ++y) {
                // The expected source row is worked out independently of the bands: with y_invert,
                // output row 0 comes from source row 600. The source steps by the padded stride,
                // the output by 4096 bytes.
                const uint8_t* src =
                    bytes.data() + std::size_t{y_invert ? kHeight - 1 - y : y} * kStride;
                const uint8_t* dst = px.data() + std::size_t{y} * kWidth * 4;
                for (uint32_t x = 0; x < kWidth; ++x) {
                    const uint8_t* s = src + x * 4;
                    const uint8_t* d = dst + x * 4;
                    // XRGB8888 lies in memory as B, G, R, X, so red is byte 2 and blue byte 0;
                    // XBGR8888 has them the other way round. Green is byte 1 in both.
                    const uint8_t r = bgrx ? s[2] : s[0], b = bgrx ? s[0] : s[2];
                    if (d[0] != r || d[1] != s[1] || d[2] != b || d[3] != 255) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0u) << "format " << format << " y_invert " << y_invert;
        }
    }
}

}  // namespace
}  // namespace kelpmoor_lib::platform::wayland
