/*
 * Builds small RGBA images from a function of x and y, reads single pixels back as plain ints, and
 * loads whole fixture files as bytes.
 */
#pragma once
// Shared helpers of the image tests: fixture bytes and small synthetic images.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/test_bands.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_test {

// A file that cannot be opened gives an empty vector, so a wrong name shows up only in what the
// test does with the bytes.
inline std::vector<uint8_t> read_fixture(const std::string& name) {
    std::ifstream in(std::string(KM_FIXTURES_DIR) + "/image/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every pixel computed by fn(x, y) -> {r, g, b, a}.
template <typename Fn>
kelpmoor_lib::image::SharedImage make_image(uint32_t width, uint32_t height, Fn fn) {
    // The cast comes first so that the whole product is computed in size_t, not in 32 bits.
    std::vector<uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const auto [r, g, b, a] = fn(x, y);
            uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
            // Values outside 0 to 255 wrap here: 256 is stored as 0.
            p[0] = static_cast<uint8_t>(r);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(b);
            p[3] = static_cast<uint8_t>(a);
        }
    return kelpmoor_lib::image::RgbaImage::make(width, height, std::move(px));
}

struct Rgba {
    int r, g, b, a;
};

inline Rgba pixel(const kelpmoor_lib::image::RgbaImage& image, uint32_t x, uint32_t y) {
    // Rows are found through the image's own stride; the caller keeps x and y inside the image.
    const uint8_t* p = image.pixels().data() + y * image.stride() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace kelpmoor_test
