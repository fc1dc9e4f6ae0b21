#pragma once
// PNG files built byte by byte, for tests that need a header to say what its data does not
// hold (a huge picture in a few bytes, a damaged stream).

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kelpmoor_test::png_bytes {

inline void put_be32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

inline void chunk(std::vector<uint8_t>& b, const char* type, const std::vector<uint8_t>& data) {
    put_be32(b, uint32_t(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    b.insert(b.end(), typed.begin(), typed.end());
    put_be32(b, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// Signature and IHDR of width × height at that depth and colour type (6: RGBA).
inline std::vector<uint8_t> header(uint32_t width, uint32_t height, uint8_t depth = 8,
                                   uint8_t colour = 6) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colour, 0, 0, 0});
    chunk(b, "IHDR", ihdr);
    return b;
}

// A whole file: the header, one IDAT with these bytes, IEND.
inline std::vector<uint8_t> file(uint32_t width, uint32_t height,
                                 const std::vector<uint8_t>& idat) {
    auto b = header(width, height);
    chunk(b, "IDAT", idat);
    chunk(b, "IEND", {});
    return b;
}

}  // namespace kelpmoor_test::png_bytes
