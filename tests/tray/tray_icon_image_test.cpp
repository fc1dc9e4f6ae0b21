/*
 * Checks the main tray icon by sampling single pixels. Size and buffer length are asserted first,
 * since the lookups after them index the bytes without a bounds check; then chosen points are
 * sorted into transparent, light and dark.
 */
#include "tray/tray_icon_image.hpp"

#include <gtest/gtest.h>

namespace {

using kelpmoor_lib::tray::main_icon_image;

struct Pixel {
    int r, g, b, a;
};

Pixel at(const kelpmoor_lib::platform::TrayImage& image, int x, int y) {
    // Rows follow one another without padding, four bytes to a pixel: (16, 16) in a 32-wide image
    // starts at byte (16 * 32 + 16) * 4 = 2112.
    const auto* p = &image.rgba[static_cast<std::size_t>(y * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool light(Pixel p) { return p.a == 255 && p.r > 200 && p.g > 200 && p.b > 200; }
bool dark(Pixel p) { return p.a == 255 && p.r < 60 && p.g < 60 && p.b < 80; }

TEST(TrayIconImage, ViewfinderOnATransparentBackground) {
    const auto image = main_icon_image();
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 32);
    ASSERT_EQ(image.rgba.size(), 4096u);

    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {16, 0}, {0, 16}})
        EXPECT_EQ(at(image, x, y).a, 0) << x << "," << y;  // outside the rounded square
    EXPECT_TRUE(light(at(image, 16, 16)));                 // the dot
    // One bracket per corner, mirrored.
    for (auto [x, y] : {std::pair{7, 7}, {24, 7}, {7, 24}, {24, 24}, {12, 7}, {7, 12}})
        EXPECT_TRUE(light(at(image, x, y))) << x << "," << y;
    // The dark body between the edge, the brackets and the dot.
    for (auto [x, y] : {std::pair{4, 16}, {16, 4}, {12, 12}, {27, 16}, {16, 21}})
        EXPECT_TRUE(dark(at(image, x, y))) << x << "," << y;
}

}  // namespace
