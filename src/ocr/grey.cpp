/*
 * Turns RGBA pixels into a tightly packed image of one luma byte per pixel, and inverts, averages
 * or slices such images. The slicing relies on rows following each other without padding.
 */
#include "ocr/grey.hpp"

#include <algorithm>

namespace kelpmoor_lib::ocr {

GreyImage to_grey(const image::RgbaImage& image) {
    GreyImage grey{image.width(), image.height(), {}};
    const auto px = image.pixels();
    grey.pixels.resize(px.size() / 4);
    for (std::size_t i = 0, o = 0; o < grey.pixels.size(); i += 4, ++o) {
        // The weights add up to 1000, so the result fits a byte: white gives 255 * 1000 / 1000 =
        // 255.
        const uint32_t luma = 299u * px[i] + 587u * px[i + 1] + 114u * px[i + 2];
        grey.pixels[o] = static_cast<uint8_t>(luma / 1000u);
    }
    return grey;
}

GreyImage inverted(const GreyImage& grey) {
    GreyImage out{grey.width, grey.height, grey.pixels};
    for (auto& v : out.pixels) v = static_cast<uint8_t>(255 - v);
    return out;
}

double mean_luma(const GreyImage& grey) {
    if (grey.pixels.empty()) return 0.0;
    uint64_t sum = 0;
    for (const auto v : grey.pixels) sum += v;
    return static_cast<double>(sum) / static_cast<double>(grey.pixels.size());
}

GreyImage rows(const GreyImage& grey, uint32_t top, uint32_t height) {
    // Clamp top first, so that the subtraction below cannot wrap. Of 10 rows, top 8 and height 5
    // give 2 rows; top 12 gives an empty image.
    top = std::min(top, grey.height);
    height = std::min(height, grey.height - top);
    const auto begin =
        grey.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{top} * grey.width);
    return {grey.width, height,
            std::vector<uint8_t>(
                begin, begin + static_cast<std::ptrdiff_t>(std::size_t{height} * grey.width))};
}

}  // namespace kelpmoor_lib::ocr
