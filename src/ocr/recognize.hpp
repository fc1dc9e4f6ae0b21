#pragma once
// Text and QR codes in an image, and the one text a recognition gives.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "image/rgba_image.hpp"
#include "ocr/qr_reader.hpp"
#include "ocr/text_engine.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::ocr {

struct Reading {
    std::vector<std::string> lines;  // text lines, top to bottom; never blank ones
    std::vector<std::string> codes;  // QR code contents in detection order
};

// QR codes first (codes); when there are any the text engine is not asked. Otherwise the grey
// image, inverted when dark, doubled (Lanczos3) when its lines are small and the result stays
// within 4 megapixels (resampled in row bands on crew), cut into bands that the engine reads
// in parallel. Any thread; blocks.
std::expected<Reading, OcrError> read_image(const image::RgbaImage& image, QrReader& codes,
                                            TextEngine& engine, threads::Bands& crew);

enum class Found { Text, Code, Nothing };

// What a region held: a QR code's or the recognised text's content, or nothing.
struct Recognition {
    Found found = Found::Nothing;
    std::string text;  // empty for Nothing

    bool operator==(const Recognition&) const = default;
};

// read_image, then the codes (one per line) or the lines joined. The caller puts the text on
// the clipboard; it is never logged. Any thread; blocks.
std::expected<Recognition, OcrError> recognize(const image::RgbaImage& image, QrReader& codes,
                                               TextEngine& engine, threads::Bands& crew,
                                               bool remove_line_breaks);

}  // namespace kelpmoor_lib::ocr
