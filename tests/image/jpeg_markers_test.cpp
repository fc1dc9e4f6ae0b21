// Reads our JPEG's markers back: JFIF, baseline, 4:4:4, the scaled Annex K quantisation tables
// and the standard Huffman tables.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "image/encode.hpp"
#include "image_test_util.hpp"

namespace {

using namespace kelpmoor_lib::image;

// Annex K, tables K.1 and K.2, in natural (row-major) order.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Position in natural order of the k-th coefficient in zig-zag order (DQT stores zig-zag).
constexpr std::array<int, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Code-length counts (BITS) of the four Annex K Huffman tables (K.3 to K.6), keyed by the
// DHT's class/id byte, with the number of values each defines.
const std::map<int, std::pair<std::array<int, 16>, int>> kHuffman = {
    {0x00, {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 12}},
    {0x01, {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, 12}},
    {0x10, {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, 162}},
    {0x11, {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}, 162}},
};

// One marker segment: the byte after 0xFF, and the payload without the two length bytes.
struct Segment {
    uint8_t marker;
    std::vector<uint8_t> data;
};

// The segments up to the start of scan.
std::vector<Segment> segments(const EncodedBytes& jpeg) {
    std::vector<Segment> out;
    // The walk starts behind the two-byte start-of-image marker, which carries no length.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker. A segment at 2
        // with length 16 has its 14 payload bytes at 6 to 19, and the next marker is at 20.
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // A length under 2 would put the payload's end before its start, and one past the buffer
        // would read beyond it. Either ends the walk with the segments found so far.
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        out.push_back(
            {marker, {jpeg.begin() + long(at + 4), jpeg.begin() + long(at + 2 + length)}});
        // Entropy-coded data without a length follows the scan header, so the header is kept as
        // the last segment and the walk stops.
        if (marker == 0xDA) break;
        at += 2 + length;
    }
    return out;
}

TEST(EncodeJpeg, BaselineJfifWithScaledAnnexKTablesAndNoSubsampling) {
    // The sides differ, so swapped width and height would show. The largest values, 32 * 7 = 224
    // and 16 * 15 = 240, still fit a byte.
    const auto image = kelpmoor_test::make_image(33, 17, [](uint32_t x, uint32_t y) {
        return kelpmoor_test::Rgba{int(x * 7), int(y * 15), 128, 255};
    });
    const auto jpeg = encode_image(image, true, kelpmoor_test::inline_bands());
    ASSERT_TRUE(jpeg);
    ASSERT_GE(jpeg->size(), 4u);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);

    const auto segs = segments(*jpeg);
    ASSERT_FALSE(segs.empty());
    EXPECT_EQ(segs.front().marker, 0xE0);
    ASSERT_GE(segs.front().data.size(), 5u);
    // The identifier includes its terminating zero, hence the explicit length of 5; a string built
    // from the literal alone would end after four characters.
    EXPECT_EQ(std::string(segs.front().data.begin(), segs.front().data.begin() + 5),
              std::string("JFIF\0", 5));

    std::map<int, std::array<int, 64>> quant;  // by table id, natural order
    // Keyed and shaped like kHuffman, so that the two maps can be compared whole at the end.
    std::map<int, std::pair<std::array<int, 16>, int>> huffman;
    int frames = 0;
    for (const auto& s : segs) {
        // 0xC0 to 0xCF are frame headers except 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
        // (arithmetic conditioning). Of the frame headers only 0xC0 is baseline.
        if (s.marker >= 0xC1 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 &&
            s.marker != 0xCC)
            ADD_FAILURE() << "non-baseline frame marker " << int(s.marker);
        if (s.marker == 0xC0) {
            ++frames;
            // Six fixed bytes, then three for each of the three components: 15 in all. The
            // assertion also guards the indexing below.
            ASSERT_EQ(s.data.size(), 6u + 3 * 3);
            EXPECT_EQ(s.data[0], 8);  // precision
            // The height is stored before the width, both big-endian.
            EXPECT_EQ(s.data[1] << 8 | s.data[2], 17);
            EXPECT_EQ(s.data[3] << 8 | s.data[4], 33);
            ASSERT_EQ(s.data[5], 3);
            // Each component has an id, its sampling factors (one nibble per direction) and its
            // quantisation table. Y uses table 0; Cb and Cr share table 1.
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(s.data[6 + 3 * c + 1], 0x11) << "component " << c;  // 1 × 1
                EXPECT_EQ(s.data[6 + 3 * c + 2], c == 0 ? 0 : 1) << "component " << c;
            }
        }
        // One segment may hold several tables, each an id byte and 64 entries, so two tables start
        // at 0 and 65. The marker test in the condition skips the loop for other segments.
        for (std::size_t at = 0; s.marker == 0xDB && at + 65 <= s.data.size(); at += 65) {
            ASSERT_EQ(s.data[at] >> 4, 0);  // 8-bit entries
            auto& table = quant[s.data[at] & 0x0F];
            // Undoes the zig-zag: the entry stored at k = 2 goes to natural position 8, the start
            // of the second row.
            for (int k = 0; k < 64; ++k) table[kZigZag[k]] = s.data[at + 1 + k];
        }
        // Each table is an id byte, 16 counts and then as many values as the counts add up to, so
        // the step varies: a table with 12 values ends after 29 bytes. The values are stepped
        // over, not compared.
        for (std::size_t at = 0; s.marker == 0xC4 && at + 17 <= s.data.size();) {
            auto& [bits, count] = huffman[s.data[at]];
            count = 0;
            // The assignment yields the stored count, so one expression both copies it and adds it
            // to the total.
            for (int i = 0; i < 16; ++i) count += bits[i] = s.data[at + 1 + i];
            at += 17 + count;
        }
    }
    EXPECT_EQ(frames, 1);
    // Checked before the lookups below, since operator[] would quietly insert a table of zeros for
    // a missing id.
    ASSERT_EQ(quant.size(), 2u);
    for (int i = 0; i < 64; ++i) {
        // libjpeg's scaling for quality 90: 200 - 2 * 90 = 20 percent, rounded. An entry of 16
        // becomes 370 / 100 = 3, and 99 becomes 2030 / 100 = 20.
        EXPECT_EQ(quant[0][i], (kLuminance[i] * 20 + 50) / 100) << "luminance " << i;
        EXPECT_EQ(quant[1][i], (kChrominance[i] * 20 + 50) / 100) << "chrominance " << i;
    }
    EXPECT_EQ(huffman, kHuffman);
}

}  // namespace
