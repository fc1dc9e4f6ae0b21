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

}  // namespace kelpmoor_lib::ocr
