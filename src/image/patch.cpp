/*
 * Cuts a crop out of a base image and overwrites boxes of it with pixels from one packed byte run.
 * All rectangles and the exact length of that run are checked before the output is allocated,
 * because the copy loops have no bounds checks of their own. The boxes share a single read
 * position, which each write_box call advances and hands to the next.
 */
#include "image/patch.hpp"

#include <cstring>
#include <new>

#include "image/pixel_pool.hpp"

namespace kelpmoor_lib::image {
namespace {

using geometry::PixelRect;

// Right and bottom edges in 64 bits: no side of u32 can wrap them.
bool inside(const PixelRect& r, uint64_t width, uint64_t height) {
    // Empty rectangles fail too. With x 4294967295 and width 2 the sum is 4294967297, where 32
    // bits would give 1 and pass.
    return r.width > 0 && r.height > 0 && uint64_t{r.x} + r.width <= width &&
           uint64_t{r.y} + r.height <= height;
}

// Writes one box's rows into `out` (an image `row` bytes wide); answers the pixels after it.
const uint8_t* write_box(std::span<uint8_t> out, std::size_t row, const PixelRect& box,
                         const uint8_t* patch, PatchPixels layout) {
    for (uint32_t y = 0; y < box.height; ++y) {
        // The patch is packed without row padding, while the target moves on by a whole output row
        // for each y.
        uint8_t* to = out.data() + (std::size_t{box.y} + y) * row + std::size_t{box.x} * 4;
        if (layout == PatchPixels::Rgba) {
            std::memcpy(to, patch, std::size_t{box.width} * 4);
            patch += std::size_t{box.width} * 4;
            continue;
        }
        for (uint32_t x = 0; x < box.width; ++x, to += 4, patch += 3) {
            to[0] = patch[0];
            to[1] = patch[1];
            to[2] = patch[2];
            to[3] = 255;
        }
    }
    return patch;
}

}  // namespace

std::expected<SharedImage, ImageError> patched_crop(const RgbaImage& base, PixelRect crop,
                                                    std::span<const PixelRect> boxes,
                                                    std::span<const uint8_t> pixels,
                                                    PatchPixels layout) {
    if (!inside(crop, base.width(), base.height())) return std::unexpected(ImageError::Graphics);
    const uint64_t bytes_per_pixel = layout == PatchPixels::Rgb ? 3 : 4;
    uint64_t needed = 0;
    for (const auto& box : boxes) {
        if (!inside(box, crop.width, crop.height)) return std::unexpected(ImageError::Graphics);
        // A 3 by 2 box needs 18 bytes as Rgb and 24 as Rgba. With no boxes, pixels must be empty
        // and the result is the bare crop.
        needed += uint64_t{box.width} * box.height * bytes_per_pixel;
    }
    if (needed != pixels.size()) return std::unexpected(ImageError::Graphics);

    const std::size_t row = std::size_t{crop.width} * 4;
    const uint8_t* corner =
        base.pixels().data() + std::size_t{crop.y} * base.stride() + std::size_t{crop.x} * 4;
    try {
        // The crop goes first: it covers every byte of a buffer that arrives uncleared, and the
        // boxes must land on top of it.
        return make_filled_image(crop.width, crop.height, [&](std::span<uint8_t> out) {
            for (uint32_t y = 0; y < crop.height; ++y)
                std::memcpy(out.data() + y * row, corner + y * base.stride(), row);
            const uint8_t* patch = pixels.data();
            for (const auto& box : boxes) patch = write_box(out, row, box, patch, layout);
        });
    } catch (const std::bad_alloc&) {
        return std::unexpected(ImageError::Graphics);
    }
}

}  // namespace kelpmoor_lib::image
