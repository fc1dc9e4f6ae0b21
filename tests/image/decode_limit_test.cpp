// Headers that claim a huge picture must be refused before any pixel buffer exists. This binary
// replaces operator new to see the largest request made while decoding.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "image/decode.hpp"
#include "image/details/pixel_buffer.hpp"

namespace {
std::atomic<bool> tracking{false};
std::atomic<std::size_t> largest{0};
}  // namespace

void* operator new(std::size_t size) {
    if (tracking.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load();
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The replacement pair is malloc/free underneath; g++ cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace kelpmoor_lib::image;

void put_be32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void put_le16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put_le32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void append(std::vector<uint8_t>& b, std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes);
}

void png_chunk(std::vector<uint8_t>& b, const char* type, const std::vector<uint8_t>& data) {
    put_be32(b, uint32_t(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    b.insert(b.end(), typed.begin(), typed.end());
    put_be32(b, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

std::vector<uint8_t> huge_png(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    append(ihdr, {8, 6, 0, 0, 0});
    png_chunk(b, "IHDR", ihdr);
    png_chunk(b, "IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01});
    png_chunk(b, "IEND", {});
    return b;
}

std::vector<uint8_t> huge_bmp() {
    std::vector<uint8_t> b = {'B', 'M'};
    put_le32(b, 14 + 40 + 4);
    put_le32(b, 0);
    put_le32(b, 14 + 40);
    put_le32(b, 40);
    put_le32(b, 100000);
    put_le32(b, 100000);
    put_le16(b, 1);
    put_le16(b, 24);
    for (int i = 0; i < 6; ++i) put_le32(b, 0);
    put_le32(b, 0);  // a few pixel bytes; the real data would be 30 GB
    return b;
}

std::vector<uint8_t> huge_gif() {  // GIF sides are 16-bit: 65535 × 65535 is 16 GiB
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    put_le16(b, 65535);
    put_le16(b, 65535);
    append(b, {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two-colour global table
    append(b, {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0});
    append(b, {2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

// Baseline SOF0 claiming 65500 × 65500 (16 GiB), grey; libjpeg itself refuses larger sides.
std::vector<uint8_t> huge_jpeg() {
    std::vector<uint8_t> b = {0xFF, 0xD8};
    append(b, {0xFF, 0xDB, 0, 67, 0});
    for (int i = 0; i < 64; ++i) b.push_back(1);
    append(b, {0xFF, 0xC0, 0, 11, 8, 0xFF, 0xDC, 0xFF, 0xDC, 1, 1, 0x11, 0});
    append(b, {0xFF, 0xC4, 0, 20, 0x00, 0, 1});  // DC table: one code of length 2
    for (int i = 0; i < 14; ++i) b.push_back(0);
    b.push_back(0);
    append(b, {0xFF, 0xC4, 0, 20, 0x10, 0, 1});
    for (int i = 0; i < 14; ++i) b.push_back(0);
    b.push_back(0);
    append(b, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
    append(b, {0x00, 0x00, 0xFF, 0xD9});
    return b;
}

std::vector<uint8_t> huge_tiff() {  // little-endian, one strip of 3 bytes
    std::vector<uint8_t> b = {'I', 'I', 42, 0};
    put_le32(b, 8);
    const struct {
        uint16_t tag, type;
        uint32_t count, value;
    } entries[] = {
        {256, 4, 1, 100000}, {257, 4, 1, 100000}, {258, 3, 1, 8},
        {259, 3, 1, 1},      {262, 3, 1, 1},      {273, 4, 1, 0},
        {277, 3, 1, 1},      {278, 4, 1, 100000}, {279, 4, 1, 3},
    };
    const uint32_t data_at = 8 + 2 + 9 * 12 + 4;
    put_le16(b, 9);
    for (const auto& e : entries) {
        put_le16(b, e.tag);
        put_le16(b, e.type);
        put_le32(b, e.count);
        const uint32_t value = e.tag == 273 ? data_at : e.value;
        if (e.type == 3) {
            put_le16(b, uint16_t(value));
            put_le16(b, 0);
        } else {
            put_le32(b, value);
        }
    }
    put_le32(b, 0);
    append(b, {1, 2, 3});
    return b;
}

// Extended header with a 16385 × 8193 canvas, just past the limit; libwebp itself refuses
// canvases of 2^32 pixels and more, so 100000 × 100000 never reaches us.
std::vector<uint8_t> huge_webp() {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    put_le32(b, 4 + 8 + 10);
    append(b, {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'});
    put_le32(b, 10);
    append(b, {0, 0, 0, 0});
    for (uint32_t side : {16385u - 1, 8193u - 1})
        append(b, {uint8_t(side), uint8_t(side >> 8), uint8_t(side >> 16)});
    return b;
}

TEST(DecodeLimit, HugeHeadersAreRefusedBeforeAllocating) {
    const std::pair<const char*, std::vector<uint8_t>> inputs[] = {
        {"PNG 100000 x 100000", huge_png(100000, 100000)},
        {"PNG 16385 x 8193", huge_png(16385, 8193)},
        {"BMP 100000 x 100000", huge_bmp()},
        {"GIF 65535 x 65535", huge_gif()},
        {"JPEG 65500 x 65500", huge_jpeg()},
        {"TIFF 100000 x 100000", huge_tiff()},
        {"WebP 16385 x 8193", huge_webp()},
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        largest = 0;
        tracking = true;
        const auto decoded = decode_image(bytes);
        tracking = false;
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), ImageError::Decoding);
        EXPECT_LT(largest.load(), std::size_t{1} << 20);
    }
}

TEST(DecodeLimit, HugePngHeadersAreRefusedWhenOnlyChecked) {
    for (const auto& [width, height] : {std::pair{100000u, 100000u}, std::pair{16385u, 8193u}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        largest = 0;
        tracking = true;
        const auto checked = check_png(huge_png(width, height));
        tracking = false;
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), ImageError::Decoding);
        EXPECT_LT(largest.load(), std::size_t{1} << 20);
    }
}

TEST(DecodeLimit, FiveHundredTwelveMebibytesIsTheLastSizeAllowed) {
    using details::fits_decode_limit;
    EXPECT_TRUE(fits_decode_limit(16384, 8192));  // exactly 512 MiB
    EXPECT_TRUE(fits_decode_limit(1, 134217728));
    EXPECT_FALSE(fits_decode_limit(16384, 8193));
    EXPECT_FALSE(fits_decode_limit(16385, 8193));
    EXPECT_FALSE(fits_decode_limit(1, 134217729));
    EXPECT_FALSE(fits_decode_limit(0, 10));
    EXPECT_FALSE(fits_decode_limit(uint64_t{1} << 32, 1));
    EXPECT_FALSE(fits_decode_limit(~uint64_t{0}, ~uint64_t{0}));  // no overflow to a small value
}

}  // namespace
