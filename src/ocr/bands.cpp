#include "ocr/bands.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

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

// Columns plain over this many neighbours at least separate panels; the gaps between words are
// narrower.
constexpr uint32_t kGutter = 8;
constexpr uint32_t kGutterReach = 4;

bool plain_span(const uint8_t* row, uint32_t a, uint32_t b) { return plain_row(row + a, b - a); }

// Per column, whether rows [top, end) differ by no more than the plain tolerance.
std::vector<bool> plain_columns(const GreyImage& grey, uint32_t top, uint32_t end) {
    std::vector<uint8_t> lo(grey.width, 255), hi(grey.width, 0);
    for (uint32_t y = top; y < end; ++y) {
        const uint8_t* row = grey.row(y);
        for (uint32_t x = 0; x < grey.width; ++x) {
            lo[x] = std::min(lo[x], row[x]);
            hi[x] = std::max(hi[x], row[x]);
        }
    }
    std::vector<bool> plain(grey.width);
    for (uint32_t x = 0; x < grey.width; ++x) plain[x] = hi[x] - lo[x] <= kPlainTolerance;
    return plain;
}

}  // namespace

Cut stepped_cut(const GreyImage& grey, RowSpan band, uint32_t near, uint32_t reach) {
    const uint32_t band_end = band.top + band.height;
    // Row 0 of the window is never a cut: the piece above would be empty.
    const uint32_t top = std::max(band.top + 1, near > reach ? near - reach : 0);
    const uint32_t end = std::min(band_end, near + reach + 1);
    if (grey.width == 0 || top >= end) return {};

    // Panels: runs of columns between gutters that stay plain through four times the window.
    // Plain through the window alone is not enough: a column through the stems of a line as
    // tall as the window would pass as a gutter, and the cut would step through letters.
    const uint32_t wide = kGutterReach * reach;
    const auto plain = plain_columns(grey, std::max(band.top, near > wide ? near - wide : 0),
                                     std::min(band_end, near + wide + 1));
    std::vector<std::pair<uint32_t, uint32_t>> panels;
    uint32_t panel_start = 0;
    for (uint32_t x = 0; x < grey.width;) {
        if (!plain[x]) {
            ++x;
            continue;
        }
        uint32_t run = x;
        while (run < grey.width && plain[run]) ++run;
        if (run - x >= kGutter) {
            if (x > panel_start) panels.emplace_back(panel_start, x);
            panel_start = run;
        }
        x = run;
    }
    if (grey.width > panel_start) panels.emplace_back(panel_start, grey.width);

    Cut cut(grey.width, near);
    for (const auto& [a, b] : panels) {
        // The middle of the widest gap, the nearer of two as wide: the gap between a letter and
        // its dots or accents is narrower than the one between its line and the next.
        std::optional<uint32_t> best;
        uint32_t best_width = 0, best_distance = 0;
        for (uint32_t y = top; y < end;) {
            // Only flat rows: in a narrow panel a row through a letter's stems repeats the one
            // above and changes tone at few places, like a row between panels would.
            const auto gap = [&](uint32_t row) { return plain_span(grey.row(row), a, b); };
            if (!gap(y)) {
                ++y;
                continue;
            }
            uint32_t gap_end = y;
            while (gap_end < end && gap(gap_end)) ++gap_end;
            const uint32_t width = gap_end - y, middle = y + width / 2;
            const uint32_t distance = middle > near ? middle - near : near - middle;
            if (!best || width > best_width || (width == best_width && distance < best_distance)) {
                best = middle;
                best_width = width;
                best_distance = distance;
            }
            y = gap_end;
        }
        if (!best) return {};
        std::fill(cut.begin() + a, cut.begin() + b, *best);
    }
    // Gutters take the height of the panel on their left (the first ones that of the right);
    // they are plain through the wider window, so any height there cuts nothing.
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const uint32_t from = i == 0 ? 0 : panels[i - 1].second;
        const uint32_t height = cut[panels[i].first];
        const uint32_t left = i == 0 ? height : cut[from - 1];
        std::fill(cut.begin() + from, cut.begin() + panels[i].first, left);
    }
    if (!panels.empty())
        std::fill(cut.begin() + panels.back().second, cut.end(), cut[panels.back().second - 1]);
    return cut;
}

GreyImage between_cuts(const GreyImage& grey, const Cut& upper, const Cut& lower) {
    const uint32_t top = *std::min_element(upper.begin(), upper.end());
    const uint32_t end = *std::max_element(lower.begin(), lower.end());
    GreyImage out{grey.width, end - top,
                  std::vector<uint8_t>(std::size_t{grey.width} * (end - top))};
    for (uint32_t y = top; y < end; ++y) {
        const uint8_t* in = grey.row(y);
        uint8_t* row = out.pixels.data() + std::size_t{y - top} * grey.width;
        for (uint32_t x = 0; x < grey.width; ++x) {
            // The cut rows are flat there; the pieces' own last rows may hold strokes.
            uint32_t from = y;
            if (y < upper[x])
                from = upper[x];
            else if (y >= lower[x])
                from = std::min(lower[x], grey.height - 1);
            row[x] = from == y ? in[x] : grey.row(from)[x];
        }
    }
    return out;
}

std::vector<GreyImage> split_band(const GreyImage& grey, RowSpan band, std::size_t pieces,
                                  uint32_t reach) {
    std::vector<Cut> cuts{Cut(grey.width, band.top)};
    for (std::size_t i = 1; i < pieces; ++i) {
        const auto near = band.top + static_cast<uint32_t>(uint64_t{band.height} * i / pieces);
        auto cut = stepped_cut(grey, band, near, reach);
        // Each cut must lie wholly below the one before, or a piece would be empty somewhere.
        if (cut.empty()) continue;
        bool below = true;
        for (uint32_t x = 0; x < grey.width && below; ++x) below = cut[x] > cuts.back()[x];
        if (below) cuts.push_back(std::move(cut));
    }
    cuts.emplace_back(grey.width, band.top + band.height);
    std::vector<GreyImage> out;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
        out.push_back(between_cuts(grey, cuts[i], cuts[i + 1]));
    return out;
}

std::vector<RowSpan> content_rows(const GreyImage& grey) {
    std::vector<RowSpan> runs;
    if (grey.width == 0) return runs;
    bool in_run = false;
    for (uint32_t y = 0; y < grey.height; ++y) {
        const bool content = !plain_row(grey.row(y), grey.width) &&
                             (y == 0 || !panel_row(grey.row(y), grey.row(y - 1), grey.width));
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
