// Headers that claim a huge picture must be refused before any pixel buffer exists, and data
// that ends early must cost only the rows it held. This binary replaces operator new to see the
// largest request made while decoding and what of a large block was written before its release,
// and reads the process's peak resident memory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "fakes/largest_allocation.hpp"
#include "image/decode.hpp"
#include "image/details/pixel_buffer.hpp"

namespace {

using namespace kelpmoor_lib::image;
namespace largest_allocation = kelpmoor_test::largest_allocation;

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

// A PNG of width × height at that depth and colour type with one IDAT chunk.
std::vector<uint8_t> png_file(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour,
                              const std::vector<uint8_t>& idat) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    append(ihdr, {depth, colour, 0, 0, 0});
    png_chunk(b, "IHDR", ihdr);
    png_chunk(b, "IDAT", idat);
    png_chunk(b, "IEND", {});
    return b;
}

// 8-bit RGBA, an empty zlib stream for data: 68 bytes.
std::vector<uint8_t> huge_png(uint32_t width, uint32_t height) {
    return png_file(width, height, 8, 6,
                    {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01});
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

// A logical screen and one frame of width × height, with a few bytes of image data.
std::vector<uint8_t> huge_gif(uint16_t width = 65535, uint16_t height = 65535) {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    put_le16(b, width);
    put_le16(b, height);
    append(b, {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two-colour global table
    append(b, {0x2C, 0, 0, 0, 0});
    put_le16(b, width);
    put_le16(b, height);
    b.push_back(0);
    append(b, {2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

// Baseline SOF0, grey, with two bytes of scan data; the default 65500 × 65500 is 16 GiB
// (libjpeg itself refuses larger sides). Without its end marker the file ends early; with it
// libjpeg takes the missing rows as grey.
std::vector<uint8_t> huge_jpeg(uint16_t width = 65500, uint16_t height = 65500, bool ended = true) {
    std::vector<uint8_t> b = {0xFF, 0xD8};
    append(b, {0xFF, 0xDB, 0, 67, 0});
    for (int i = 0; i < 64; ++i) b.push_back(1);
    append(b, {0xFF, 0xC0, 0, 11, 8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
               uint8_t(width), 1, 1, 0x11, 0});
    append(b, {0xFF, 0xC4, 0, 20, 0x00, 0, 1});  // DC table: one code of length 2
    for (int i = 0; i < 14; ++i) b.push_back(0);
    b.push_back(0);
    append(b, {0xFF, 0xC4, 0, 20, 0x10, 0, 1});
    for (int i = 0; i < 14; ++i) b.push_back(0);
    b.push_back(0);
    append(b, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
    append(b, {0x00, 0x00});
    if (ended) append(b, {0xFF, 0xD9});
    return b;
}

// Little-endian, grey, one strip of 3 bytes.
std::vector<uint8_t> huge_tiff(uint32_t width = 100000, uint32_t height = 100000) {
    std::vector<uint8_t> b = {'I', 'I', 42, 0};
    put_le32(b, 8);
    const struct {
        uint16_t tag, type;
        uint32_t count, value;
    } entries[] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},
        {259, 3, 1, 1},     {262, 3, 1, 1},      {273, 4, 1, 0},
        {277, 3, 1, 1},     {278, 4, 1, height}, {279, 4, 1, 3},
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

// A lossless WebP of width × height (each at most 16384) whose image data breaks off at once.
std::vector<uint8_t> cut_lossless_webp(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    put_le32(b, 4 + 8 + 13);
    append(b, {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    put_le32(b, 13);
    const uint32_t bits = (width - 1) | (height - 1) << 14;  // no alpha, version 0
    append(b, {0x2F});
    put_le32(b, bits);
    for (int i = 0; i < 8; ++i) b.push_back(0xA5);
    return b;
}

// A 1-bit grey PNG of width × height: its first `rows` rows compressed properly, then enough
// bytes that are no deflate data to look as if they could hold the rest.
std::vector<uint8_t> cut_bilevel_png(uint32_t width, uint32_t height, uint32_t rows) {
    const std::size_t row_bytes = 1 + (width + 7) / 8;
    std::vector<uint8_t> raw(row_bytes * rows, 0);
    std::vector<uint8_t> idat(compressBound(uLong(raw.size())) + 64);
    z_stream z{};
    deflateInit(&z, 9);
    z.next_in = raw.data();
    z.avail_in = uInt(raw.size());
    z.next_out = idat.data();
    z.avail_out = uInt(idat.size());
    deflate(&z, Z_SYNC_FLUSH);
    idat.resize(z.total_out);
    deflateEnd(&z);
    idat.resize(idat.size() + std::size_t(height) * row_bytes / 1000, 0xFF);
    return png_file(width, height, 1, 0, idat);
}

// A field of /proc/self/status in KiB: "VmHWM:", the peak resident memory since the last
// reset_peak(), or "VmRSS:", the resident memory now.
std::size_t status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t value = 0;
    while (status >> key) {
        if (key == field && status >> value) return value;
        status.ignore(1 << 10, '\n');
    }
    return 0;
}
bool reset_peak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

TEST(DecodeLimit, DataThatEndsEarlyCostsOnlyTheRowsThatArrived) {
    // Each claims 16384 x 8192, exactly the limit: 512 MiB if the buffer were filled up front.
    const std::pair<const char*, std::vector<uint8_t>> inputs[] = {
        {"PNG, 64 of 8192 rows", cut_bilevel_png(16384, 8192, 64)},
        {"JPEG", huge_jpeg(16384, 8192, /*ended=*/false)},
        {"GIF", huge_gif(16384, 8192)},
        {"TIFF", huge_tiff(16384, 8192)},
        {"WebP", cut_lossless_webp(16384, 8192)},
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(reset_peak());
        [[maybe_unused]] const std::size_t before = status_kib("VmRSS:");
        largest_allocation::start();
        const auto decoded = decode_image(bytes);
        largest_allocation::stop();
        [[maybe_unused]] const std::size_t peak = status_kib("VmHWM:");
        EXPECT_FALSE(decoded);
        // What the decoder wrote into its buffers.
        EXPECT_LT(largest_allocation::resident_when_released(), std::size_t{64} << 20) << "bytes";
#ifndef __SANITIZE_ADDRESS__
        // And nothing else grew: no copy, no buffer of a library's own. Under AddressSanitizer
        // the process's peak also holds the shadow it writes over every freed block (1/8 of the
        // 512 MiB claimed), which says nothing about the decoder.
        EXPECT_LT(peak - std::min(peak, before), std::size_t{64} << 10) << "KiB";
#endif
    }
}

TEST(DecodeLimit, HugeHeadersAreRefusedBeforeAllocating) {
    const std::pair<const char*, std::vector<uint8_t>> inputs[] = {
        {"PNG 100000 x 100000", huge_png(100000, 100000)},
        {"PNG 16385 x 8193", huge_png(16385, 8193)},
        // Within the limit, but 68 bytes cannot hold 16384 x 8192 pixels.
        {"PNG 16384 x 8192", huge_png(16384, 8192)},
        {"BMP 100000 x 100000", huge_bmp()},
        {"GIF 65535 x 65535", huge_gif()},
        {"JPEG 65500 x 65500", huge_jpeg()},
        {"TIFF 100000 x 100000", huge_tiff()},
        {"WebP 16385 x 8193", huge_webp()},
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        largest_allocation::start();
        const auto decoded = decode_image(bytes);
        const std::size_t largest = largest_allocation::stop();
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), ImageError::Decoding);
        EXPECT_LT(largest, std::size_t{1} << 20);
    }
}

TEST(DecodeLimit, HugePngHeadersAreRefusedWhenOnlyChecked) {
    for (const auto& [width, height] : {std::pair{100000u, 100000u}, std::pair{16385u, 8193u}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        largest_allocation::start();
        const auto checked = check_png(huge_png(width, height));
        const std::size_t largest = largest_allocation::stop();
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), ImageError::Decoding);
        EXPECT_LT(largest, std::size_t{1} << 20);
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
