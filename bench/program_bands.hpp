#pragma once
// Image work splits its rows over threads here as in the running program (whose runner hands
// its crew down to the image work), not on the calling thread alone.

#include "threads/bands.hpp"

namespace kelpmoor_bench {

inline kelpmoor_lib::threads::Bands& program_bands() {
    static auto* crew = new kelpmoor_lib::threads::BandCrew();
    return *crew;
}

}  // namespace kelpmoor_bench
