// Where a recording's rectangle lies in a display's stream, and the copy of that part out of a
// stream buffer, without PipeWire.

#include "platform/wayland/pw_frames.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kelpmoor_lib::geometry::PixelRect;
using namespace kelpmoor_lib::platform::wayland;

// Checks the two steps from a stream buffer to a recording's picture, on plain byte vectors.
// stream_crop turns a rectangle in display pixels into one in stream pixels, or nothing if the
// stream is too small. copy_crop then copies such a rectangle into tightly packed output. The
// source pixels carry their own coordinates, so each expected value tells which source pixel was
// taken.
struct CropCase {
    const char* name;
    PixelRect rect;
    uint32_t display_w, display_h, stream_w, stream_h;
    std::optional<PixelRect> expected;
};

TEST(StreamCrop, MapsTheRectangleIntoTheStreamsPixels) {
    // At half the scale the origin 11, 21 lands on 5.5, 10.5 and becomes 6, 11, while the sides
    // 50.5 and 25.5 become 50 and 26. Only the sides have to be even; the origin may stay odd.
    const CropCase cases[] = {
        {"same size", {10, 20, 100, 50}, 1920, 1080, 1920, 1080, PixelRect{10, 20, 100, 50}},
        {"stream at twice the scale",
         {10, 20, 100, 50},
         960,
         540,
         1920,
         1080,
         PixelRect{20, 40, 200, 100}},
        {"stream at half the scale, odd sides made even",
         {11, 21, 101, 51},
         1920,
         1080,
         960,
         540,
         PixelRect{6, 11, 50, 26}},
        {"beyond the stream: cut at its edge",
         {1800, 1000, 400, 400},
         1920,
         1080,
         1920,
         1080,
         PixelRect{1800, 1000, 120, 80}},
        {"origin past the edge: the last 2 x 2",
         {5000, 5000, 10, 10},
         1920,
         1080,
         1920,
         1080,
         PixelRect{1918, 1078, 2, 2}},
        {"display size unknown: stream pixels",
         {0, 0, 64, 64},
         0,
         0,
         640,
         480,
         PixelRect{0, 0, 64, 64}},
        {"stream too small", {0, 0, 2, 2}, 1920, 1080, 1, 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stream_crop(c.rect, c.display_w, c.display_h, c.stream_w, c.stream_h), c.expected)
            << c.name;
}

// A stream buffer of w x h whose pixel (x, y) is {x, y, 100 + x, 200}, rows padded.
std::vector<uint8_t> buffer(uint32_t w, uint32_t h, std::size_t stride) {
    // The padding holds 0x55 (85), a value no pixel of these small buffers has, so padding copied
    // by mistake shows up.
    std::vector<uint8_t> out(stride * h, 0x55);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = out.data() + y * stride + x * 4;
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(100 + x), p[3] = 200;
        }
    return out;
}

std::vector<uint8_t> pixel_at(const std::vector<uint8_t>& out, uint32_t width, uint32_t x,
                              uint32_t y) {
    // The output has no padding: a row is exactly width * 4 bytes.
    const uint8_t* p = out.data() + (std::size_t{y} * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(CopyCrop, CopiesTheCropRowByRowOverThePadding) {
    const std::size_t stride = 16 * 4 + 12;
    const auto src = buffer(16, 8, stride);
    std::vector<uint8_t> out(4 * 2 * 4, 0);
    // Columns 3 to 6 of rows 5 and 6 are copied, so output pixel (3, 1) is source pixel (6, 6).
    ASSERT_TRUE(copy_crop(src.data(), src.size(), stride, StreamPixels::Bgrx, {3, 5, 4, 2}, 4, 2,
                          out.data()));
    // A Bgrx crop of unchanged size keeps the fourth byte, here 200; the swapping and sampling
    // copies below set it to 255.
    EXPECT_EQ(pixel_at(out, 4, 0, 0), (std::vector<uint8_t>{3, 5, 103, 200}));
    EXPECT_EQ(pixel_at(out, 4, 3, 1), (std::vector<uint8_t>{6, 6, 106, 200}));
}

TEST(CopyCrop, SwapsRedAndBlueOfRgbxStreams) {
    const auto src = buffer(4, 4, 16);
    std::vector<uint8_t> out(2 * 2 * 4, 0);
    ASSERT_TRUE(
        copy_crop(src.data(), src.size(), 16, StreamPixels::Rgbx, {1, 1, 2, 2}, 2, 2, out.data()));
    EXPECT_EQ(pixel_at(out, 2, 0, 0), (std::vector<uint8_t>{101, 1, 1, 255}));
    EXPECT_EQ(pixel_at(out, 2, 1, 1), (std::vector<uint8_t>{102, 2, 2, 255}));
}

TEST(CopyCrop, SamplesACropOfAnotherSizeToTheRecordingsSize) {
    const auto src = buffer(8, 8, 32);
    std::vector<uint8_t> out(4 * 4 * 4, 0);
    ASSERT_TRUE(
        copy_crop(src.data(), src.size(), 32, StreamPixels::Bgrx, {0, 0, 8, 8}, 4, 4, out.data()));
    // Two source pixels fall on one output pixel each way. Output (1, 1) is source (2, 2) as it
    // stands, not an average of its neighbours.
    EXPECT_EQ(pixel_at(out, 4, 1, 1), (std::vector<uint8_t>{2, 2, 102, 255}));
    EXPECT_EQ(pixel_at(out, 4, 3, 2), (std::vector<uint8_t>{6, 4, 106, 255}));
}

TEST(CopyCrop, RefusesABufferShorterThanTheCrop) {
    const auto src = buffer(4, 4, 16);
    std::vector<uint8_t> out(4 * 4 * 4, 0xaa);
    // The last row would end one byte past the buffer.
    EXPECT_FALSE(copy_crop(src.data(), src.size() - 1, 16, StreamPixels::Bgrx, {0, 0, 4, 4}, 4, 4,
                           out.data()));
    // Here the length would do (3 * 8 + 16 = 40 of 64 bytes), but a stride of 8 cannot hold a row
    // of four pixels, 16 bytes.
    EXPECT_FALSE(
        copy_crop(src.data(), src.size(), 8, StreamPixels::Bgrx, {0, 0, 4, 4}, 4, 4, out.data()));
    EXPECT_EQ(out, std::vector<uint8_t>(4 * 4 * 4, 0xaa));
}

}  // namespace
