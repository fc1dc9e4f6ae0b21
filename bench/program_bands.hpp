#pragma once
// Image work splits its rows over threads here as in the running program (whose runner hands
// its crew to the image module), not on the calling thread alone.

#include "image/bands.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_bench {

inline const bool kProgramBands =
    (kelpmoor_lib::image::use_bands(*new kelpmoor_lib::threads::BandCrew()), true);

}  // namespace kelpmoor_bench
