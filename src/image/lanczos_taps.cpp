/*
 * Builds the table for resampling one axis from source_length to output_length samples with a
 * three-lobed Lanczos kernel. Each output sample gets a start index and a row of weights, and all
 * rows have the same length. Kernel positions beyond either end of the source are folded onto the
 * edge sample, so start index plus tap number stays inside the source.
 */
#include "image/details/lanczos_taps.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <stdexcept>

namespace kelpmoor_lib::image::details {
namespace {

constexpr double kRadius = 3.0;

// 3 · sin(πx) · sin(πx / 3) / (πx)² within |x| < 3, else 0.
double lanczos3(double x) {
    // The formula is 0 / 0 here; its limit is 1.
    if (x == 0) return 1;
    if (std::abs(x) >= kRadius) return 0;
    const double px = std::numbers::pi * x;
    return kRadius * std::sin(px) * std::sin(px / kRadius) / (px * px);
}

}  // namespace

std::optional<LanczosTaps> lanczos3_taps(uint32_t source_length, uint32_t output_length) {
    if (source_length == 0 || output_length == 0) return std::nullopt;
    const double scale = static_cast<double>(source_length) / output_length;
    // Shrinking widens the kernel so that skipped source samples still count; enlarging keeps the
    // plain radius. For 100 to 50, stretch is 2, support 6 and taps 13.
    const double stretch = std::max(scale, 1.0);
    const double support = kRadius * stretch;
    // The open window center ± support holds at most floor(2 · support) + 1 sample positions,
    // and folded onto the source never more than the source has.
    const auto window = static_cast<uint64_t>(std::floor(2 * support)) + 1;
    const auto taps = static_cast<uint32_t>(std::min<uint64_t>(window, source_length));
    const int64_t last = int64_t{source_length} - 1;
    try {
        LanczosTaps table;
        table.taps = taps;
        table.first.resize(output_length);
        table.weights.resize(std::size_t{output_length} * taps);
        std::vector<double> folded(taps);
        for (uint32_t i = 0; i < output_length; ++i) {
            // Lines up pixel centers: for 100 to 50, output 0 sits at 0.5, so s runs from -5 to 6.
            const double center = (i + 0.5) * scale - 0.5;
            const auto lo = static_cast<int64_t>(std::ceil(center - support));
            const auto hi = static_cast<int64_t>(std::floor(center + support));
            // Starts early near the right edge so that all taps lie inside the source.
            const int64_t first = std::min(std::clamp(lo, int64_t{0}, last), last + 1 - taps);
            std::fill(folded.begin(), folded.end(), 0.0);
            double sum = 0;
            for (int64_t s = lo; s <= hi; ++s) {
                const double weight = lanczos3((static_cast<double>(s) - center) / stretch);
                // Several s may land on one edge sample, hence the +=. Output 49 of 100 to 50 has
                // lo 93 but first 87, and 100 to 104 add to index 12.
                folded[static_cast<std::size_t>(std::clamp(s, int64_t{0}, last) - first)] += weight;
                sum += weight;
            }
            table.first[i] = static_cast<uint32_t>(first);
            float* weights = &table.weights[std::size_t{i} * taps];
            for (uint32_t k = 0; k < taps; ++k) weights[k] = static_cast<float>(folded[k] / sum);
        }
        return table;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

}  // namespace kelpmoor_lib::image::details
