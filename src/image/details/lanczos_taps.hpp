#pragma once
// The weights of a Lanczos3 resampling along one axis, computed once per output column or row.

#include <cstdint>
#include <optional>
#include <vector>

namespace kelpmoor_lib::image::details {

// Output i is the sum over k < taps of weights[i * taps + k] × source[first[i] + k]. Sources
// beyond either edge are folded onto the edge pixel (clamp to edge), each output's weights sum
// to 1, and first[i] + taps ≤ the source length for every i, so a pass never reads outside
// the source. Unused trailing weights are 0.
struct LanczosTaps {
    uint32_t taps = 0;
    std::vector<uint32_t> first;
    std::vector<float> weights;
};

// The taps that resample source_length samples to output_length. Output i sits at source
// position (i + 0.5) · source / output − 0.5; when shrinking the kernel is stretched by the
// shrink factor so that it still averages every source sample. None for a zero length or when
// the table does not fit in memory. Any thread.
std::optional<LanczosTaps> lanczos3_taps(uint32_t source_length, uint32_t output_length);

}  // namespace kelpmoor_lib::image::details
