#include "ocr/recognize.hpp"

#include <algorithm>
#include <climits>

#include "image/resize.hpp"
#include "ocr/bands.hpp"
#include "ocr/join_lines.hpp"

namespace kelpmoor_lib::ocr {
namespace {

// Below this mean luma the image is read inverted: as accurate, and about twice as fast.
constexpr double kDarkMean = 110.0;
// Lines lower than this are read from an image scaled ×2 ...
constexpr uint32_t kSmallLine = 20;
// ... as long as the scaled image stays within this many pixels.
constexpr uint64_t kMaxScaledPixels = 4'000'000;
constexpr uint32_t kBandPad = 8;
// How far from its aimed height a stepped cut may lie: two lines of small text.
constexpr uint32_t kCutReach = 24;
// Bands lower than this many reaches are read whole: a cut saves little there.
constexpr uint32_t kSplitHeight = 8;

// The grey image scaled ×2 with Lanczos3; none when the resampler refuses it.
std::optional<GreyImage> doubled(const GreyImage& grey, threads::Bands& crew) {
    std::vector<uint8_t> rgba(grey.pixels.size() * 4);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = grey.pixels[i];
        rgba[4 * i + 3] = 255;
    }
    auto scaled =
        image::resize_image(image::RgbaImage::make(grey.width, grey.height, std::move(rgba)),
                            uint64_t{grey.width} * 2, uint64_t{grey.height} * 2, crew);
    if (!scaled) return std::nullopt;
    const auto px = (*scaled)->pixels();
    GreyImage out{(*scaled)->width(), (*scaled)->height(), std::vector<uint8_t>(px.size() / 4)};
    for (std::size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = px[4 * i];
    return out;
}

bool blank_after_trim(const std::string& line) { return trim_unicode_space(line).empty(); }

}  // namespace

std::expected<Reading, OcrError> read_image(const image::RgbaImage& image, QrReader& codes,
                                            TextEngine& engine, threads::Bands& crew) {
    if (image.width() > INT_MAX || image.height() > INT_MAX)
        return std::unexpected(OcrError{"out of range integral type conversion attempted"});
    GreyImage grey = to_grey(image);
    Reading result;
    auto found = codes.read(grey);
    if (!found) return std::unexpected(std::move(found.error()));
    result.codes = std::move(*found);
    if (!result.codes.empty()) return result;
    // Before a blank image answers nothing: an engine that cannot read is a failure to tell.
    if (auto ready = engine.ready(); !ready) return std::unexpected(std::move(ready.error()));

    if (mean_luma(grey) < kDarkMean) grey = inverted(grey);
    auto runs = content_rows(grey);
    if (runs.empty()) return result;  // nothing but background: no engine needed

    const uint64_t doubled_pixels = uint64_t{grey.width} * grey.height * 4;
    if (typical_line_height(runs) < kSmallLine && doubled_pixels <= kMaxScaledPixels) {
        if (auto big = doubled(grey, crew)) {
            grey = std::move(*big);
            for (auto& run : runs) run = {run.top * 2, run.height * 2};
        }
    }
    const std::size_t engines = engine.parallelism();
    const auto spans = group_bands(runs, engines, grey.height, kBandPad);
    // Panels whose lines interleave leave one band far taller than the others; it is cut
    // further, at cuts that step between the panels, so that no engine waits on it alone.
    const uint32_t reach = grey.height > image.height() ? 2 * kCutReach : kCutReach;
    uint64_t total = 0;
    std::size_t tallest = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        total += spans[i].height;
        if (spans[i].height > spans[tallest].height) tallest = i;
    }
    const std::size_t pieces = std::min<std::size_t>(
        engines, (uint64_t{spans[tallest].height} * engines + total / 2) / total);
    std::vector<GreyImage> bands;
    bands.reserve(spans.size() + pieces);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i == tallest && pieces > 1 && spans[i].height >= kSplitHeight * reach) {
            for (auto& piece : split_band(grey, spans[i], pieces, reach))
                bands.push_back(std::move(piece));
        } else {
            bands.push_back(rows(grey, spans[i].top, spans[i].height));
        }
    }

    auto read = engine.recognize(bands);
    if (!read) return std::unexpected(std::move(read.error()));
    for (auto& band : *read)
        for (auto& line : band)
            if (!blank_after_trim(line)) result.lines.push_back(std::move(line));
    return result;
}

std::expected<Recognition, OcrError> recognize(const image::RgbaImage& image, QrReader& codes,
                                               TextEngine& engine, threads::Bands& crew,
                                               bool remove_line_breaks) {
    auto reading = read_image(image, codes, engine, crew);
    if (!reading) return std::unexpected(std::move(reading.error()));
    Recognition result;
    if (!reading->codes.empty()) {
        result.found = Found::Code;
        result.text = join_ocr_lines(reading->codes, false);
    } else {
        result.found = Found::Text;
        result.text = join_ocr_lines(reading->lines, remove_line_breaks);
    }
    if (result.text.empty()) return Recognition{};
    return result;
}

}  // namespace kelpmoor_lib::ocr
