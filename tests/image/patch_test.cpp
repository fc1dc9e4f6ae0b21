/*
 * Checks patched_crop, which cuts a rectangle out of a base image and writes boxes of new pixels
 * over it. Box positions count from the crop's corner, and the pixels of all boxes lie one after
 * another in a single buffer. RGB boxes come out opaque, while RGBA boxes bring their own alpha. A
 * crop, box or buffer size that does not fit gives ImageError::Graphics instead of an image.
 */
#include "image/patch.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "image_test_util.hpp"

namespace {

using kelpmoor_lib::geometry::PixelRect;
using kelpmoor_lib::image::ImageError;
using kelpmoor_lib::image::patched_crop;
using kelpmoor_lib::image::PatchPixels;
using kelpmoor_test::make_image;
using kelpmoor_test::pixel;
using kelpmoor_test::Rgba;

// The largest 32-bit position: adding a width of 2 wraps to 1, which would seem to fit.
constexpr uint32_t kMax = 0xFFFFFFFFu;

// Each base pixel encodes its own position, so a wrong row or column shows.
const auto kBase = make_image(8, 6, [](uint32_t x, uint32_t y) {
    // An alpha of 200 tells base pixels from those of an RGB box, which get 255.
    return Rgba{int(x), int(y), 100, 200};
});

bool same(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(PatchedCrop, WritesBoxesOverTheCropInOrder) {
    // Covers columns 2 to 6 and rows 1 to 4 of the 8 by 6 base.
    const PixelRect crop{2, 1, 5, 4};
    // Two RGB boxes; the second overlaps the first's last pixel and wins there.
    const std::vector<PixelRect> boxes{{0, 0, 2, 1}, {1, 0, 1, 2}};
    // The first six bytes fill the 2 by 1 box from left to right, the last six the 1 by 2 box from
    // top to bottom.
    const std::vector<uint8_t> rgb{10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    auto got = patched_crop(*kBase, crop, boxes, rgb, PatchPixels::Rgb);
    ASSERT_TRUE(got.has_value());
    const auto& image = **got;
    ASSERT_EQ(image.width(), 5u);
    ASSERT_EQ(image.height(), 4u);
    EXPECT_TRUE(same(pixel(image, 0, 0), {10, 11, 12, 255}));
    // Both boxes cover this pixel; the later one replaces 20, 21, 22.
    EXPECT_TRUE(same(pixel(image, 1, 0), {30, 31, 32, 255}));
    EXPECT_TRUE(same(pixel(image, 1, 1), {40, 41, 42, 255}));
    // Everywhere else the base's own pixels, alpha and all.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
            if ((y == 0 && x < 2) || (x == 1 && y == 1)) continue;
            // Crop pixel (0, 1) is base pixel (2, 2), hence the offsets of 2 and 1.
            EXPECT_TRUE(same(pixel(image, x, y), {int(x + 2), int(y + 1), 100, 200}))
                << x << "," << y;
        }
}

TEST(PatchedCrop, RgbaBoxesKeepStraightAlpha) {
    // The last pixel of a crop as large as the base: a box that ends exactly on both edges is
    // accepted.
    const std::vector<PixelRect> boxes{{7, 5, 1, 1}};
    // White at zero alpha: premultiplying would turn the colour bytes to 0.
    const std::vector<uint8_t> rgba{255, 255, 255, 0};
    auto got = patched_crop(*kBase, {0, 0, 8, 6}, boxes, rgba, PatchPixels::Rgba);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(same(pixel(**got, 7, 5), {255, 255, 255, 0}));
    EXPECT_TRUE(same(pixel(**got, 6, 5), {6, 5, 100, 200}));
}

TEST(PatchedCrop, RefusesWhatDoesNotFit) {
    struct Case {
        const char* what;
        PixelRect crop;
        std::vector<PixelRect> boxes;
        std::size_t bytes;
    };
    // Boxes take three bytes a pixel here, so a 2 by 2 box needs 12, and 11 or 13 are refused.
    // Where a box's position is wrong, the byte count is right (6 for two pixels), so only the
    // position can cause the refusal. The box past the bottom ends at row 5, inside the base's 6
    // rows but outside the crop's 4.
    const Case cases[] = {
        {"crop past the right edge", {4, 0, 5, 6}, {}, 0},
        {"crop with no height", {0, 0, 8, 0}, {}, 0},
        {"crop whose edge wraps in 32 bits", {kMax, 0, 2, 1}, {}, 0},
        {"box past the crop's bottom", {0, 0, 4, 4}, {{0, 3, 1, 2}}, 6},
        {"empty box", {0, 0, 4, 4}, {{0, 0, 0, 1}}, 0},
        {"box whose edge wraps in 32 bits", {0, 0, 4, 4}, {{kMax, 0, 2, 1}}, 6},
        {"a byte short", {0, 0, 4, 4}, {{0, 0, 2, 2}}, 11},
        {"a byte over", {0, 0, 4, 4}, {{0, 0, 2, 2}}, 13},
        {"pixels without any box", {0, 0, 4, 4}, {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Parentheses give c.bytes copies of 7; braces would mean a list of two elements.
        const std::vector<uint8_t> bytes(c.bytes, 7);
        auto got = patched_crop(*kBase, c.crop, c.boxes, bytes, PatchPixels::Rgb);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error(), ImageError::Graphics);
    }
}

}  // namespace
