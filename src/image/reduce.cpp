/*
 * Shrinks an image by summing whole blocks of pixels. reduce_image walks the source in memory
 * order, adds each pixel to its block's four channel sums and, once a row of blocks is complete,
 * divides those sums and appends one output row. is_opaque is a separate scan that stops at the
 * first alpha byte below 255.
 */
#include "image/reduce.hpp"

#include <algorithm>
#include <vector>

#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image {

std::expected<SharedImage, ImageError> reduce_image(const SharedImage& image, uint32_t factor) {
    if (factor == 0) return std::unexpected(ImageError::Graphics);
    if (factor == 1) return image;
    const uint32_t width = image->width();
    const uint32_t height = image->height();
    // Rounds up without forming width + factor - 1, which could wrap in 32 bits: width 10 with
    // factor 4 gives 2 + 1 = 3 blocks.
    const uint32_t out_w = width / factor + (width % factor != 0);
    const uint32_t out_h = height / factor + (height % factor != 0);
    if (out_w == 0 || out_h == 0) return std::unexpected(ImageError::Graphics);
    auto pixels = details::allocate_pixels(out_w, out_h, /*zeroed=*/false);
    if (!pixels) return std::unexpected(ImageError::Graphics);

    // One row of block sums, filled from `factor` source rows at a time. A block holds at most
    // 2^32 pixels of 255: the sums need 64 bits only for factors above 2^12.
    std::vector<uint64_t> sums(static_cast<std::size_t>(out_w) * 4);
    const uint8_t* src = image->pixels().data();
    const std::size_t stride = image->stride();
    for (uint32_t by = 0; by < out_h; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        const uint32_t y0 = by * factor;
        const uint32_t rows = std::min(factor, height - y0);
        for (uint32_t y = y0; y < y0 + rows; ++y) {
            const uint8_t* p = src + static_cast<std::size_t>(y) * stride;
            for (uint32_t bx = 0, x = 0; bx < out_w; ++bx) {
                uint64_t* s = &sums[static_cast<std::size_t>(bx) * 4];
                // The last block stops at the edge: width 10 with factor 4 is split into 4, 4 and
                // 2 pixels.
                const uint32_t end = std::min(width, x + factor);
                for (; x < end; ++x, p += 4) {
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                    s[3] += p[3];
                }
            }
        }
        for (uint32_t bx = 0; bx < out_w; ++bx) {
            const uint64_t cols = std::min(factor, width - bx * factor);
            // Edge blocks are divided by the pixels they really hold; dividing by factor × factor
            // would darken them.
            const uint64_t count = cols * rows;
            const uint64_t* s = &sums[static_cast<std::size_t>(bx) * 4];
            // Half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
            for (int c = 0; c < 4; ++c)
                pixels->push_back(static_cast<uint8_t>((s[c] + count / 2) / count));
        }
    }
    return RgbaImage::make(out_w, out_h, std::move(*pixels));
}

bool is_opaque(const RgbaImage& image) {
    const auto px = image.pixels();
    for (std::size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 255) return false;
    return true;
}

}  // namespace kelpmoor_lib::image
