#pragma once
// The zlib stream of a PNG's image data (filter NONE on every row) compressed in horizontal
// strips on several threads: each strip is its own deflate run ending in a sync flush, the
// last one finishing the stream, and the strips' Adler-32 sums are combined. Costs about 1 %
// in size against one run; saves most of the wall time on large screens.

#include <cstdint>
#include <optional>
#include <vector>

#include "image/rgba_image.hpp"

namespace kelpmoor_lib::image::details {

// rgb: every pixel's fourth byte is left out. level and strategy as zlib's. None when zlib,
// memory or thread creation fails; the caller then compresses on one thread.
std::optional<std::vector<uint8_t>> deflate_rows_parallel(const RgbaImage& image, bool rgb,
                                                          int level, int strategy, unsigned strips);

}  // namespace kelpmoor_lib::image::details
