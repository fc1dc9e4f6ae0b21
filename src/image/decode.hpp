#pragma once
// Decoding encoded image bytes (a file, the clipboard, the page) into the shared RGBA image.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "geometry/pixel.hpp"
#include "image/image_error.hpp"
#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image {

enum class ImageFormat : uint8_t { Unknown, Png, Jpeg, Gif, WebP, Tiff, Bmp };

// The format named by the leading signature bytes; the file name never counts.
ImageFormat sniff_format(std::span<const uint8_t> bytes);
// How many leading bytes sniff_format looks at, at most.
inline constexpr std::size_t kSignatureBytes = 12;
// No longer file holds an image the decoders accept: at the pixel limit the widest layout they
// read (16-bit RGBA, stored without compression) takes 1 GiB; the rest is room for metadata.
inline constexpr uint64_t kMaxImageFileBytes = (uint64_t{1} << 30) + (uint64_t{64} << 20);

// How many leading bytes longest_image_file looks at, at most (a PNG's signature and IHDR).
inline constexpr std::size_t kHeaderBytes = 33;
// The longest file that can hold the image these first bytes announce, at most
// kMaxImageFileBytes: for a PNG from its header's sides and depth, 0 when that header refuses
// the file (malformed, or sides over the decode limit); the other formats name their sides
// where no fixed place holds them, so they get kMaxImageFileBytes. Any thread.
uint64_t longest_image_file(std::span<const uint8_t> head);

struct DecodedImage {
    SharedImage image;
    double scale = 1.0;  // a decoded image never brings a scale of its own
};

// Decodes PNG, JPEG, GIF (first frame), WebP (first frame), TIFF (first page) or BMP into
// straight 8-bit RGBA; a picture without alpha becomes fully opaque. Decoding for any other
// content (HEIC too), damaged data, or sides whose width × height × 4 exceeds 512 MiB (checked
// from the header before any pixel buffer exists). Any thread; writes no log.
std::expected<DecodedImage, ImageError> decode_image(std::span<const uint8_t> bytes);

// Reads PNG bytes through as decode_image does and keeps only their size: Decoding for what is
// no PNG, damaged data, or sides over the same limit. Any thread; writes no log.
std::expected<geometry::PixelSize, ImageError> check_png(std::span<const uint8_t> bytes);

}  // namespace kelpmoor_lib::image
