// BMP variants that ImageMagick does not write (top-down rows, 16-bit masks, masks after the
// info header, 1-bit palettes), built byte by byte.
#include <gtest/gtest.h>

#include <array>

#include "image/decode.hpp"
#include "image_test_util.hpp"

namespace {

using namespace kelpmoor_lib::image;
using kelpmoor_test::pixel;

// Describes one BMP as raw header fields and row bytes. build_bmp writes the fields as they stand
// and checks nothing, so a layout may contradict itself; the refusal test relies on that.
struct BmpLayout {
    int32_t width = 2;
    int32_t height = 2;  // negative: top-down
    uint16_t bpp = 24;
    uint32_t compression = 0;
    uint32_t header_size = 40;
    std::vector<uint32_t> masks;  // written into a large header, or after a 40-byte one
    std::vector<std::array<uint8_t, 3>> palette;  // R, G, B
    std::vector<std::vector<uint8_t>> rows;       // file order, without padding
};

// Writes the low byte first, as BMP fields are little-endian: 0xF800 becomes 00 F8.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Builds the info header, masks and palette first, then the pixels, because the file header in
// front needs the sizes of both. A plain 2 x 2 layout at 24 bits gives 14 + 40 + 16 = 70 bytes,
// with the pixels starting at 54.
std::vector<uint8_t> build_bmp(const BmpLayout& s) {
    std::vector<uint8_t> info;
    put32(info, s.header_size);
    put32(info, uint32_t(s.width));
    // A negative height keeps its two's complement bits: -2 is written as 0xFFFFFFFE.
    put32(info, uint32_t(s.height));
    put16(info, 1);
    put16(info, s.bpp);
    put32(info, s.compression);
    for (int i = 0; i < 3; ++i) put32(info, 0);  // image size, resolution
    put32(info, uint32_t(s.palette.size()));
    put32(info, 0);
    // The fields so far take exactly 40 bytes. Zeros then fill a longer header up to header_size;
    // with a 40-byte header the three masks stay behind it and move the pixels from 54 to 66.
    for (uint32_t m : s.masks) put32(info, m);  // at offset 40: inside V4/V5, after a 40-byte
    while (info.size() < s.header_size) info.push_back(0);
    // A palette entry is stored as blue, green, red and a zero byte, the reverse of the layout's
    // order.
    for (const auto& c : s.palette) {
        info.push_back(c[2]);
        info.push_back(c[1]);
        info.push_back(c[0]);
        info.push_back(0);
    }
    std::vector<uint8_t> file = {'B', 'M'};
    std::vector<uint8_t> pixels;
    // Each row is padded to a multiple of 4 bytes. Testing the total size is enough, since the
    // rows before it already end on such a boundary: 6 bytes become 8.
    for (const auto& row : s.rows) {
        pixels.insert(pixels.end(), row.begin(), row.end());
        while (pixels.size() % 4 != 0) pixels.push_back(0);
    }
    put32(file, uint32_t(14 + info.size() + pixels.size()));
    put32(file, 0);
    // The pixel offset, at bytes 10 to 13 of the file. The refusal test overwrites its lower two
    // bytes.
    put32(file, uint32_t(14 + info.size()));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Compares two opposite corners, which tells row order and channel order apart. The first two
// cases hold the same rows and differ only in the sign of the height, so the first file row is the
// bottom one in the first case and the top one in the second.
TEST(DecodeBmp, ReadsTheCommonVariants) {
    struct Case {
        const char* name;
        BmpLayout layout;
        kelpmoor_test::Rgba top_left, bottom_right;
    };
    // Masked channels are scaled to the full range: 0xF800 under the 5-6-5 masks has all five red
    // bits set and gives 255. The palette case is 9 pixels wide so that its last pixel is the top
    // bit of a second byte.
    const Case cases[] = {
        {"24-bit bottom-up",
         {2, 2, 24, 0, 40, {}, {}, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 10, 20, 30}}},
         {0, 0, 255, 255},
         {0, 255, 0, 255}},
        {"24-bit top-down",
         {2, -2, 24, 0, 40, {}, {}, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 10, 20, 30}}},
         {255, 0, 0, 255},
         {30, 20, 10, 255}},
        {"16-bit 5-6-5 masks after the info header",
         {2, -1, 16, 3, 40, {0xF800, 0x07E0, 0x001F}, {}, {{0x00, 0xF8, 0x1F, 0x00}}},
         {255, 0, 0, 255},
         {0, 0, 255, 255}},
        {"16-bit plain 5-5-5",
         {1, 1, 16, 0, 40, {}, {}, {{0xE0, 0x03}}},
         {0, 255, 0, 255},
         {0, 255, 0, 255}},
        {"32-bit BI_RGB ignores the fourth byte",
         {1, 1, 32, 0, 40, {}, {}, {{1, 2, 3, 0}}},
         {3, 2, 1, 255},
         {3, 2, 1, 255}},
        {"32-bit V5 with an alpha mask",
         {1, 1, 32, 3, 124, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, {{1, 2, 3, 128}}},
         {3, 2, 1, 128},
         {3, 2, 1, 128}},
        {"32-bit V4 top-down in RGBA byte order",
         {2,
          -2,
          32,
          3,
          108,
          {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
          {},
          {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 0}}},
         {1, 2, 3, 4},
         {13, 14, 15, 0}},
        {"32-bit 10-10-10 masks without alpha are widened to 8 bits",
         {2,
          1,
          32,
          3,
          40,
          {0x3FF00000, 0x000FFC00, 0x000003FF},
          {},
          {{0x00, 0x00, 0xF0, 0x3F, 0xFF, 0x03, 0x00, 0x00}}},
         {255, 0, 0, 255},
         {0, 0, 255, 255}},
        {"1-bit palette",
         {9, 1, 1, 0, 40, {}, {{10, 20, 30}, {200, 210, 220}}, {{0b01111111, 0b10000000}}},
         {10, 20, 30, 255},
         {200, 210, 220, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode_image(build_bmp(c.layout));
        ASSERT_TRUE(decoded);
        const auto& image = *decoded->image;
        const auto tl = pixel(image, 0, 0);
        const auto br = pixel(image, image.width() - 1, image.height() - 1);
        EXPECT_EQ(tl.r, c.top_left.r);
        EXPECT_EQ(tl.g, c.top_left.g);
        EXPECT_EQ(tl.b, c.top_left.b);
        EXPECT_EQ(tl.a, c.top_left.a);
        EXPECT_EQ(br.r, c.bottom_right.r);
        EXPECT_EQ(br.g, c.bottom_right.g);
        EXPECT_EQ(br.b, c.bottom_right.b);
        EXPECT_EQ(br.a, c.bottom_right.a);
    }
}

// Each input departs from a layout that decodes, so its refusal comes from the change made to it.
TEST(DecodeBmp, RefusesWhatItDoesNotRead) {
    const BmpLayout good{2,  2,  24, 0,
                         40, {}, {}, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 10, 20, 30}}};
    ASSERT_TRUE(decode_image(build_bmp(good)));
    auto truncated = build_bmp(good);
    // Drops the last stored row, 6 bytes and 2 of padding, while the header still claims 70 bytes.
    truncated.erase(truncated.end() - 8, truncated.end());
    auto offset_past_end = build_bmp(good);
    // Turns the offset 54 into 0xFFFF, far beyond the 70 bytes there are.
    offset_past_end[10] = 0xFF;
    offset_past_end[11] = 0xFF;
    BmpLayout rle = good;
    rle.compression = 1;
    BmpLayout gappy_mask = good;
    gappy_mask.bpp = 32;
    gappy_mask.compression = 3;
    // The red mask has bits 12 to 15 and 20 to 23 set but not 16 to 19; the other two masks are
    // unbroken.
    gappy_mask.masks = {0x00F0F000, 0x0000000F, 0x00000F00};
    // Two pixels of 4 bytes fill each row, so missing pixel data cannot be the cause of the
    // refusal.
    gappy_mask.rows = {std::vector<uint8_t>(8), std::vector<uint8_t>(8)};
    BmpLayout negative_width = good;
    negative_width.width = -2;
    BmpLayout odd_depth = good;
    odd_depth.bpp = 7;
    BmpLayout unknown_header = good;
    unknown_header.header_size = 44;
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::vector<uint8_t>>>{
             {"pixel data cut short", truncated},
             {"pixel offset past the end", offset_past_end},
             {"RLE", build_bmp(rle)},
             {"mask with a gap", build_bmp(gappy_mask)},
             {"negative width", build_bmp(negative_width)},
             {"7 bits per pixel", build_bmp(odd_depth)},
             {"44-byte header", build_bmp(unknown_header)},
         }) {
        const auto decoded = decode_image(bytes);
        EXPECT_FALSE(decoded) << name;
    }
}

}  // namespace
