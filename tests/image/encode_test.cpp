#include "image/encode.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "image/decode.hpp"
#include "image_test_util.hpp"

namespace {

using namespace kelpmoor_lib::image;
using kelpmoor_test::inline_bands;
using kelpmoor_test::make_image;
using kelpmoor_test::pixel;
using kelpmoor_test::Rgba;

SharedImage decode_back(const std::expected<EncodedBytes, ImageError>& encoded) {
    EXPECT_TRUE(encoded);
    if (!encoded) return nullptr;
    auto decoded = decode_image(*encoded);
    EXPECT_TRUE(decoded);
    return decoded ? decoded->image : nullptr;
}

// The PNG colour type byte of IHDR: 2 = RGB, 6 = RGBA.
int png_color_type(const EncodedBytes& png) { return png.size() > 25 ? png[25] : -1; }

TEST(EncodeImage, TransparentRedPixel) {
    const auto red = make_image(1, 1, [](uint32_t, uint32_t) { return Rgba{255, 0, 0, 0}; });

    // JPEG drops alpha without blending: the stored red shows, opaque.
    const auto jpeg = decode_back(encode_image(red, true, inline_bands()));
    ASSERT_TRUE(jpeg);
    const auto j = pixel(*jpeg, 0, 0);
    EXPECT_GE(j.r, 250);
    EXPECT_LE(j.g, 5);
    EXPECT_LE(j.b, 5);
    EXPECT_EQ(j.a, 255);

    // PNG keeps the pixel exactly.
    const auto png = decode_back(encode_image(red, false, inline_bands()));
    ASSERT_TRUE(png);
    const auto p = pixel(*png, 0, 0);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.a, 0);
}

TEST(EncodeImage, PngRoundTripsExactlyAndDropsOnlyConstantAlpha) {
    const auto fn = [](uint32_t x, uint32_t y) {
        return Rgba{int(x * 13 % 256), int(y * 7 % 256), int((x + y) % 256), 255};
    };
    const auto opaque = make_image(67, 31, fn);
    const auto translucent = make_image(67, 31, [&](uint32_t x, uint32_t y) {
        auto p = fn(x, y);
        if (x == 66 && y == 30) p.a = 254;  // one pixel is enough to keep alpha
        return p;
    });
    for (const auto& [image, color_type] : {std::pair{opaque, 2}, std::pair{translucent, 6}}) {
        for (const auto& options : {kPngScreen, kPngLibDefault}) {
            const auto png = encode_png(*image, inline_bands(), options);
            ASSERT_TRUE(png);
            if (options.drop_opaque_alpha) {
                EXPECT_EQ(png_color_type(*png), color_type);
            }
            const auto back = decode_back(png);
            ASSERT_TRUE(back);
            ASSERT_EQ(back->width(), image->width());
            EXPECT_TRUE(std::equal(back->pixels().begin(), back->pixels().end(),
                                   image->pixels().begin(), image->pixels().end()));
        }
    }
    // With dropping off, an opaque image stays RGBA.
    const auto rgba = encode_png(*opaque, inline_bands(), {1, false, false, ZlibStrategy::Default});
    ASSERT_TRUE(rgba);
    EXPECT_EQ(png_color_type(*rgba), 6);
}

TEST(EncodeImage, LargePngsCompressedInStripsRoundTrip) {
    // Past the size where rows are compressed on several threads; an odd height leaves strips
    // of unequal length, and text-like noise keeps every strip's dictionary busy. The strips'
    // zlib state and buffers are kept between images, so every image is encoded twice in a row
    // and twice at once, and must come out the same each time. One translucent pixel in the
    // last row makes the strips start again with alpha after they began without it.
    kelpmoor_lib::threads::BandCrew crew;  // the running program's
    enum class Alpha { Opaque, Scattered, LastPixel };
    for (const Alpha alpha : {Alpha::Opaque, Alpha::Scattered, Alpha::LastPixel}) {
        SCOPED_TRACE(static_cast<int>(alpha));
        const uint32_t w = 1031, h = 777;
        const auto image = make_image(w, h, [&](uint32_t x, uint32_t y) {
            const uint32_t n = (x * 2654435761u) ^ (y * 40503u);
            int a = 255;
            if (alpha == Alpha::Scattered && (x + y) % 5 == 0) a = int(n % 256);
            if (alpha == Alpha::LastPixel && x == w - 1 && y == h - 1) a = 254;
            return Rgba{int(n % 7 == 0 ? n >> 8 & 255 : 240), int(y % 256), int(x % 256), a};
        });
        const auto png = encode_png(*image, crew);
        ASSERT_TRUE(png);
        EXPECT_EQ(png_color_type(*png), alpha == Alpha::Opaque ? 2 : 6);
        const auto back = decode_back(png);
        ASSERT_TRUE(back);
        EXPECT_TRUE(std::equal(back->pixels().begin(), back->pixels().end(),
                               image->pixels().begin(), image->pixels().end()));

        EXPECT_EQ(encode_png(*image, crew), png);
        std::expected<EncodedBytes, ImageError> other;
        std::thread second([&] { other = encode_png(*image, crew); });
        const auto first = encode_png(*image, crew);
        second.join();
        EXPECT_EQ(first, png);
        EXPECT_EQ(other, png);
    }
}

TEST(EncodeImage, SideLimits) {
    const auto blank = [](uint32_t w, uint32_t h) {
        return RgbaImage::make(w, h, std::vector<uint8_t>(std::size_t(w) * h * 4, 200));
    };
    const struct {
        uint32_t width, height;
        bool png_ok, jpeg_ok;
    } cases[] = {
        {70000, 10, true, false},  // wider than any JPEG
        {65500, 1, true, true},    // libjpeg's largest side
        {65501, 1, true, false},   // allowed in principle, but beyond JPEG_MAX_DIMENSION
        {1, 65535, true, false},  {0, 5, false, false}, {5, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const auto image = blank(c.width, c.height);
        const auto png = encode_image(image, false, inline_bands());
        const auto jpeg = encode_image(image, true, inline_bands());
        EXPECT_EQ(bool(png), c.png_ok);
        EXPECT_EQ(bool(jpeg), c.jpeg_ok);
        if (!jpeg) {
            EXPECT_EQ(jpeg.error(), ImageError::Encoding);
        }
        if (!png) {
            EXPECT_EQ(png.error(), ImageError::Encoding);
        }
        if (png) {
            const auto back = decode_back(png);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->width(), c.width);
            EXPECT_EQ(back->height(), c.height);
        }
    }
}

}  // namespace
