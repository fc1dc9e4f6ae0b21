#define ZX_USE_UTF8 1
#include "ocr/qr.hpp"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace kelpmoor_lib::ocr {
namespace {

// Below this mean luma the background is taken to be dark.
constexpr double kDarkMean = 110.0;
// Rows searched for finder patterns: every third, as the detector itself does when trying hard.
constexpr uint32_t kRowStep = 3;
// Around the finder patterns the second polarity is read within this many of their modules: a
// code up to version 10 (57 modules) beside its finders, plus its quiet zone.
constexpr double kCodeReach = 64.0;

std::vector<std::string> read_codes(const GreyImage& grey) {
    if (grey.width == 0 || grey.height == 0 || grey.width > INT_MAX || grey.height > INT_MAX)
        return {};
    ZXing::DecodeHints hints;
    // Screens are sharp: the detector's extra passes over downscaled copies find nothing the
    // full-size pass misses, and cost a third more.
    hints.setFormats(ZXing::BarcodeFormat::QRCode)
        .setTryHarder(true)
        .setTryRotate(false)
        .setTryDownscale(false);
    const ZXing::ImageView view(grey.pixels.data(), static_cast<int>(grey.width),
                                static_cast<int>(grey.height), ZXing::ImageFormat::Lum);
    std::vector<std::string> texts;
    for (const auto& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid()) texts.push_back(result.text());
    return texts;
}

struct Finder {
    double x, y, module;
};

// Widths in 1:1:3:1:1, each within half a module, as a finder pattern crosses them.
std::optional<double> finder_ratio(const uint32_t (&runs)[5]) {
    const uint32_t total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
    if (total < 7) return std::nullopt;
    const double module = total / 7.0, slack = module / 2.0;
    for (const int i : {0, 1, 3, 4})
        if (std::abs(runs[i] - module) > slack) return std::nullopt;
    if (std::abs(runs[2] - 3.0 * module) > 3.0 * slack) return std::nullopt;
    return module;
}

// Runs of the same side of the threshold along the column through (x, y), outwards from the
// centre run: the vertical crossing of a finder candidate.
bool column_confirms(const GreyImage& grey, uint32_t x, uint32_t y, bool light, double module) {
    const auto side = [&](uint32_t yy) { return (grey.row(yy)[x] >= 128) == light; };
    if (!side(y)) return false;
    // Walks stop once a run is too long to fit: a background column would be walked whole.
    const auto centre_cap = static_cast<uint32_t>(4.5 * module) + 1;
    const auto outer_cap = static_cast<uint32_t>(1.5 * module) + 1;
    uint32_t runs[5] = {};
    uint32_t top = y, bottom = y;
    while (top > 0 && side(top - 1) && y - top < centre_cap) --top;
    while (bottom + 1 < grey.height && side(bottom + 1) && bottom - top < centre_cap) ++bottom;
    runs[2] = bottom - top + 1;
    if (runs[2] > centre_cap) return false;
    // Two runs upwards (the other side, then the centre's), two downwards.
    for (int k = 1; k >= 0; --k) {
        const bool want = k == 0;
        uint32_t n = 0;
        while (top > 0 && side(top - 1) == want && n <= outer_cap) --top, ++n;
        if (n == 0 || n > outer_cap) return false;
        runs[k] = n;
    }
    for (int k = 3; k <= 4; ++k) {
        const bool want = k == 4;
        uint32_t n = 0;
        while (bottom + 1 < grey.height && side(bottom + 1) == want && n <= outer_cap)
            ++bottom, ++n;
        if (n == 0 || n > outer_cap) return false;
        runs[k] = n;
    }
    const auto vertical = finder_ratio(runs);
    return vertical && std::abs(*vertical - module) <= module / 2.0;
}

// Finder patterns whose centre is light (light-on-dark codes) or dark, found along every third
// row and confirmed along their column; one per pattern.
std::vector<Finder> finder_candidates(const GreyImage& grey, bool light_centre) {
    std::vector<Finder> found;
    for (uint32_t y = 0; y < grey.height; y += kRowStep) {
        const uint8_t* row = grey.row(y);
        // The last five runs; start[i] is where run i began.
        uint32_t runs[5] = {}, start[5] = {};
        int count = 0;
        bool current = row[0] >= 128;
        uint32_t run_start = 0;
        for (uint32_t x = 1; x <= grey.width; ++x) {
            const bool side = x < grey.width && row[x] >= 128;
            if (x < grey.width && side == current) continue;
            // A run [run_start, x) of side current ended.
            std::shift_left(runs, runs + 5, 1);
            std::shift_left(start, start + 5, 1);
            runs[4] = x - run_start;
            start[4] = run_start;
            count = std::min(count + 1, 5);
            if (count == 5 && current == light_centre) {
                // current is the outer run's side, which is the centre's side too.
                if (const auto module = finder_ratio(runs)) {
                    const uint32_t cx = start[2] + runs[2] / 2;
                    if (column_confirms(grey, cx, y, light_centre, *module)) {
                        const double fx = cx, fy = y;
                        const bool known = std::any_of(found.begin(), found.end(), [&](auto& f) {
                            return std::abs(f.x - fx) < 7 * f.module &&
                                   std::abs(f.y - fy) < 7 * f.module;
                        });
                        if (!known) found.push_back({fx, fy, *module});
                    }
                }
            }
            current = side;
            run_start = x;
        }
    }
    return found;
}

GreyImage crop(const GreyImage& grey, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
    GreyImage out{w, h, std::vector<uint8_t>(std::size_t{w} * h)};
    for (uint32_t y = 0; y < h; ++y)
        std::copy_n(grey.row(top + y) + left, w, out.pixels.data() + std::size_t{y} * w);
    return out;
}

// The part of the image that holds the finders' codes.
GreyImage around(const GreyImage& grey, const std::vector<Finder>& finders) {
    double x0 = grey.width, y0 = grey.height, x1 = 0, y1 = 0;
    for (const auto& f : finders) {
        const double reach = kCodeReach * f.module;
        x0 = std::min(x0, f.x - reach);
        y0 = std::min(y0, f.y - reach);
        x1 = std::max(x1, f.x + reach);
        y1 = std::max(y1, f.y + reach);
    }
    const auto clamp = [](double v, uint32_t limit) {
        return static_cast<uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    const uint32_t left = clamp(x0, grey.width), top = clamp(y0, grey.height);
    return crop(grey, left, top, clamp(x1, grey.width) - left, clamp(y1, grey.height) - top);
}

}  // namespace

std::vector<std::string> decode_qr_codes(const GreyImage& grey) {
    // The detector reads dark modules on light. The polarity of the background is read whole;
    // text in it looks like many finder patterns of the other polarity, which makes that
    // search slow, so the other polarity is read only around three finder patterns of it.
    const bool dark = mean_luma(grey) < kDarkMean;
    // Not dark ? inverted(grey) : grey, which would copy grey.
    auto codes = dark ? read_codes(inverted(grey)) : read_codes(grey);
    if (!codes.empty()) return codes;
    // Light-centred finders are the light-on-dark codes' (dark ones the others').
    const auto finders = finder_candidates(grey, !dark);
    if (finders.size() < 3) return {};
    auto part = around(grey, finders);
    return read_codes(dark ? part : inverted(part));
}

std::expected<std::vector<std::string>, OcrError> ZxingQrReader::read(const GreyImage& grey) {
    try {
        return decode_qr_codes(grey);
    } catch (const std::exception& e) {
        return std::unexpected(OcrError{e.what()});
    } catch (...) {
        return std::unexpected(OcrError{"the QR detector failed"});
    }
}

}  // namespace kelpmoor_lib::ocr
