#pragma once
// Horizontal bands of a grey image, cut where whole rows are plain background, so that parts
// of one image can be read by several engines at once.

#include <cstdint>
#include <vector>

#include "ocr/grey.hpp"

namespace kelpmoor_lib::ocr {

struct RowSpan {
    uint32_t top = 0;
    uint32_t height = 0;
    bool operator==(const RowSpan&) const = default;
};

// Runs of rows that hold anything but flat tones: a row is plain when its brightest and
// darkest pixel differ by at most a few levels, or when it repeats the row above within as
// many and changes tone at four places at most (panels of different tones side by side).
// Empty for a blank image.
std::vector<RowSpan> content_rows(const GreyImage& grey);

// The median height of the runs; 0 when there are none.
uint32_t typical_line_height(const std::vector<RowSpan>& runs);

// Runs closer than a quarter of the typical line height (at least 2 rows) joined: the dots and
// accents above a line are never cut from it.
std::vector<RowSpan> join_close_runs(const std::vector<RowSpan>& runs);

// The runs, close ones joined, grouped into at most `count` bands of similar content height,
// each cut in the middle of a plain gap and given up to `pad` plain rows above and below.
std::vector<RowSpan> group_bands(const std::vector<RowSpan>& runs, std::size_t count,
                                 uint32_t image_height, uint32_t pad);

// A cut through a band, one row per column: the rows above it go to one piece, the row itself
// and those below to the next.
using Cut = std::vector<uint32_t>;

// A cut near row `near` (within `reach` rows, inside `band`) where panels side by side have
// lines that never line up across the whole width: each panel is cut in the middle of a gap of
// its own, and the cut steps from one height to the next inside the plain gutters between
// panels, so it never passes through anything but flat tones. Empty when some panel has no
// gap there.
Cut stepped_cut(const GreyImage& grey, RowSpan band, uint32_t near, uint32_t reach);

// The part of the image between two cuts (upper above lower in every column) as an image of its
// own; in a column, the rows outside them repeat that column's pixel at the cut.
GreyImage between_cuts(const GreyImage& grey, const Cut& upper, const Cut& lower);

// The band cut into up to `pieces` parts of about equal height at stepped cuts, top to bottom;
// the whole band when no cut is found.
std::vector<GreyImage> split_band(const GreyImage& grey, RowSpan band, std::size_t pieces,
                                  uint32_t reach);

}  // namespace kelpmoor_lib::ocr
