#pragma once
// The zlib stream of a PNG's image data (filter NONE on every row) compressed in horizontal
// strips on several threads: each strip is its own deflate run ending in a sync flush, the
// last one finishing the stream, and the strips' Adler-32 sums are combined. Costs about 1 %
// in size against one run; saves most of the wall time on large screens. The threads, their
// zlib state and their output buffers are kept from image to image.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "image/rgba_image.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::image::details {

// The finished stream, in pieces: header, strips, trailer, written in that order. The strips
// lie in buffers the next image reuses, so another image waits until this one is dropped.
class DeflatedRows {
  public:
    std::size_t size() const { return size_; }
    std::span<const uint8_t> header() const { return header_; }
    const std::vector<std::span<const uint8_t>>& strips() const { return strips_; }
    std::span<const uint8_t> trailer() const { return trailer_; }
    // Each pixel's fourth byte left out (the image was opaque and dropping was asked for).
    bool rgb() const { return rgb_; }

  private:
    friend std::optional<DeflatedRows> deflate_rows_parallel(const RgbaImage&, threads::Bands&,
                                                             bool, int, int);
    DeflatedRows(std::unique_lock<std::mutex> hold, bool rgb) : hold_(std::move(hold)), rgb_(rgb) {}

    std::unique_lock<std::mutex> hold_;
    bool rgb_ = false;
    std::array<uint8_t, 2> header_{};
    std::vector<std::span<const uint8_t>> strips_;
    std::array<uint8_t, 4> trailer_{};
    std::size_t size_ = 0;
};

// One strip per band (image/bands.hpp). drop_opaque_alpha: an image whose every alpha is 255
// is compressed as RGB. level and strategy as zlib's. None when zlib or memory fails; the
// caller then compresses on one thread.
std::optional<DeflatedRows> deflate_rows_parallel(const RgbaImage& image, threads::Bands& bands,
                                                  bool drop_opaque_alpha, int level, int strategy);

}  // namespace kelpmoor_lib::image::details
