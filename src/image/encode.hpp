#pragma once
// Encoding the shared RGBA image as PNG or JPEG.

#include <cstdint>
#include <expected>
#include <vector>

#include "image/image_error.hpp"
#include "image/rgba_image.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::image {

using EncodedBytes = std::vector<uint8_t>;

enum class ZlibStrategy : uint8_t { Default, Filtered, Rle };

// How a PNG is written. Screens (text, flat areas, gradients) compress best without row
// filters: adaptive filtering measured 2–9× slower and larger on them; photos lose 5–25 % in
// size without it.
struct PngOptions {
    int zlib_level = 1;            // 0..9
    bool adaptive_filter = false;  // false: filter NONE on every row
    // An image whose alpha is 255 everywhere is written as RGB (it still decodes to A = 255);
    // off writes RGBA always.
    bool drop_opaque_alpha = true;
    ZlibStrategy strategy = ZlibStrategy::Default;
};

// Our defaults for every PNG the program makes (shots, frozen displays, the clipboard, saved
// files): filter NONE, zlib level 1, RGB when alpha is constant 255. Rule: the fastest setting
// whose files stay within about 1.3× the size of libpng's defaults (zlib 6, adaptive filters,
// RGBA). Measured on the screen fixtures (text, flat areas, gradients), median of 7, one
// thread, load ~2 on 8 cores:
//                          ui1080 (1920×1080)   ui4k (3840×2160)   ui4k2x (3840×2160, 2×)
//   libpng defaults, RGBA   114 ms   791 KB      322 ms  1609 KB     441 ms  2086 KB
//   libpng defaults, RGB     97 ms   764 KB      263 ms  1536 KB     347 ms  2024 KB
//   adaptive, zlib 1, RGB    59 ms   795 KB      203 ms  1665 KB     207 ms  2179 KB
//   NONE, zlib 6, RGB        55 ms   647 KB      143 ms  1343 KB     176 ms  1707 KB
//   NONE, zlib 3, RGB        28 ms   652 KB       76 ms  1413 KB      87 ms  1841 KB
//   NONE, zlib 2, RGB        26 ms   665 KB       71 ms  1449 KB      81 ms  1885 KB
//   NONE, zlib 1, RGB        29 ms   681 KB       69 ms  1486 KB      81 ms  1937 KB  <- chosen
//   NONE, zlib 1, RGBA       28 ms   757 KB       74 ms  1665 KB      86 ms  2170 KB
//   NONE, Z_RLE, RGB         55 ms  2371 KB      114 ms  5799 KB     144 ms  8289 KB
//   NONE, zlib 0 (stored)    41 ms  6223 KB       29 ms 24890 KB      26 ms 24890 KB
// Levels 1 and 2 tie within noise; level 1 is steadier on the larger images. The files come out
// 0.86–0.93× libpng's default size, 4–5× faster on one thread. Large images are then compressed
// in up to 8 row strips on as many threads (+0.3 % in size): ui1080 10 ms, ui4k 45 ms,
// ui4k2x 41 ms wall time, 8–12× faster than libpng's defaults. bench/image_bench.cpp repeats
// the comparison.
inline constexpr PngOptions kPngScreen{};

// libpng's own defaults, for comparison in benchmarks.
inline constexpr PngOptions kPngLibDefault{6, true, false, ZlibStrategy::Default};

// PNG with kPngScreen (alpha kept unless constant 255), or JPEG (see encode_jpeg).
// Encoding on any codec failure. A freshly allocated buffer holding the whole file.
std::expected<EncodedBytes, ImageError> encode_image(const SharedImage& image, bool jpeg,
                                                     threads::Bands& bands);

// PNG of 8 bits per channel with the given options. Encoding on any failure (a zero side too).
// Any thread; an unfiltered image of 512 Ki pixels or more is compressed in up to 8 row strips
// run on bands.
std::expected<EncodedBytes, ImageError> encode_png(const RgbaImage& image, threads::Bands& bands,
                                                   const PngOptions& options = kPngScreen);

// Baseline JFIF JPEG at quality 90: Annex K tables scaled to 20 % ((entry × 20 + 50) / 100),
// the standard Huffman tables, every component sampled 1 × 1. Alpha is dropped, not blended.
// Encoding for a side outside 1..65535 — and, through libjpeg's JPEG_MAX_DIMENSION, for a
// side of 65501..65535 as well.
std::expected<EncodedBytes, ImageError> encode_jpeg(const RgbaImage& image);

}  // namespace kelpmoor_lib::image
