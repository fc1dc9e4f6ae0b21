#include "ocr/bands.hpp"

#include <algorithm>
#include <cstdlib>

namespace kelpmoor_lib::ocr {
namespace {

// Compression noise and soft gradients stay below this; anti-aliased text never does.
constexpr int kPlainTolerance = 12;

bool plain_row(const uint8_t* row, uint32_t width) {
    const auto [lo, hi] = std::minmax_element(row, row + width);
    return *hi - *lo <= kPlainTolerance;
}

// Panels of different tones side by side (a sidebar beside a page) hold no text in a row
// that repeats the one above and changes tone only at their few edges. Text changes tone at
// every stroke, so a row through a line's stems alone is still content.
constexpr int kPanelEdges = 4;

bool panel_row(const uint8_t* row, const uint8_t* above, uint32_t width) {
    int edges = 0;
    for (uint32_t x = 0; x < width; ++x) {
        if (std::abs(row[x] - above[x]) > kPlainTolerance) return false;
        if (x > 0 && std::abs(row[x] - row[x - 1]) > kPlainTolerance && ++edges > kPanelEdges)
            return false;
    }
    return true;
}

}  // namespace

std::vector<RowSpan> content_rows(const GreyImage& grey) {
    std::vector<RowSpan> runs;
    if (grey.width == 0) return runs;
    bool in_run = false;
    for (uint32_t y = 0; y < grey.height; ++y) {
        const bool content = !plain_row(grey.row(y), grey.width) &&
                             !(y > 0 && panel_row(grey.row(y), grey.row(y - 1), grey.width));
        if (content && !in_run) runs.push_back({y, 0});
        if (content) ++runs.back().height;
        in_run = content;
    }
    return runs;
}

uint32_t typical_line_height(const std::vector<RowSpan>& runs) {
    if (runs.empty()) return 0;
    std::vector<uint32_t> heights;
    heights.reserve(runs.size());
    for (const auto& r : runs) heights.push_back(r.height);
    const auto mid = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
    std::nth_element(heights.begin(), mid, heights.end());
    return *mid;
}

std::vector<RowSpan> join_close_runs(const std::vector<RowSpan>& runs) {
    const uint32_t min_gap = std::max<uint32_t>(2, typical_line_height(runs) / 4);
    std::vector<RowSpan> joined;
    for (const auto& run : runs) {
        if (!joined.empty() && run.top - (joined.back().top + joined.back().height) < min_gap)
            joined.back().height = run.top + run.height - joined.back().top;
        else
            joined.push_back(run);
    }
    return joined;
}

std::vector<RowSpan> group_bands(const std::vector<RowSpan>& content, std::size_t count,
                                 uint32_t image_height, uint32_t pad) {
    std::vector<RowSpan> bands;
    const auto runs = join_close_runs(content);
    if (runs.empty()) return bands;
    count = std::max<std::size_t>(count, 1);
    uint64_t total = 0;
    for (const auto& r : runs) total += r.height;
    const uint64_t share = (total + count - 1) / count;

    // [first, last] runs per band, closed once its content reaches its share.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    std::size_t first = 0;
    uint64_t filled = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        filled += runs[i].height;
        const bool last = i + 1 == runs.size();
        if (last || (filled >= share && groups.size() + 1 < count)) {
            groups.emplace_back(first, i);
            first = i + 1;
            filled = 0;
        }
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& top_run = runs[groups[g].first];
        const auto& bottom_run = runs[groups[g].second];
        // Up to pad rows, but never past the middle of the gap to the neighbouring band.
        const uint32_t above_limit = g == 0 ? top_run.top
                                            : (top_run.top - (runs[groups[g - 1].second].top +
                                                              runs[groups[g - 1].second].height)) /
                                                  2;
        const uint32_t bottom = bottom_run.top + bottom_run.height;
        const uint32_t below_limit = g + 1 == groups.size()
                                         ? image_height - bottom
                                         : (runs[groups[g + 1].first].top - bottom + 1) / 2;
        const uint32_t top = top_run.top - std::min(pad, above_limit);
        const uint32_t end = bottom + std::min(pad, below_limit);
        bands.push_back({top, end - top});
    }
    return bands;
}

}  // namespace kelpmoor_lib::ocr
