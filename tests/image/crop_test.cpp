#include "image/crop.hpp"

#include <gtest/gtest.h>

#include "image_test_util.hpp"

namespace {

using kelpmoor_lib::geometry::PixelRect;
using kelpmoor_lib::image::crop_image;
using kelpmoor_lib::image::ImageError;
using kelpmoor_test::make_image;
using kelpmoor_test::pixel;

constexpr uint32_t kMax = 0xFFFFFFFFu;

struct CropCase {
    PixelRect rect;
    uint32_t width;  // 0: Graphics expected
    uint32_t height;
};

TEST(CropImage, ClampsToTheImageOrFailsWhenNothingIsLeft) {
    // Each pixel encodes its own position, so the copied window can be checked exactly.
    const auto image = make_image(100, 100, [](uint32_t x, uint32_t y) {
        return kelpmoor_test::Rgba{int(x), int(y), int(x ^ y), 255};
    });
    const CropCase cases[] = {
        {{90, 90, 50, 50}, 10, 10},        // past both edges: cut there
        {{0, 0, kMax, kMax}, 100, 100},    // the u32-max rectangle is the whole image
        {{10, 20, 30, 40}, 30, 40},        // inside
        {{99, 99, 1, 1}, 1, 1},            // the last pixel
        {{100, 0, 10, 10}, 0, 0},          // starts at the right edge
        {{0, 100, 10, 10}, 0, 0},          // starts at the bottom edge
        {{kMax, kMax, kMax, kMax}, 0, 0},  // far beyond
        {{5, 5, 0, 10}, 0, 0},             // zero width
        {{5, 5, 10, 0}, 0, 0},             // zero height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
        const auto cropped = crop_image(image, c.rect);
        if (c.width == 0) {
            ASSERT_FALSE(cropped);
            EXPECT_EQ(cropped.error(), ImageError::Graphics);
            continue;
        }
        ASSERT_TRUE(cropped);
        ASSERT_EQ((*cropped)->width(), c.width);
        ASSERT_EQ((*cropped)->height(), c.height);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const auto p = pixel(**cropped, x, y);
                ASSERT_EQ(p.r, int(c.rect.x + x));
                ASSERT_EQ(p.g, int(c.rect.y + y));
            }
    }
}

}  // namespace
