#pragma once
// Bands for image work that a test runs on its own thread alone, every band in turn.

#include "threads/bands.hpp"

namespace kelpmoor_test {

inline kelpmoor_lib::threads::Bands& inline_bands() {
    static kelpmoor_lib::threads::InlineBands bands;
    return bands;
}

}  // namespace kelpmoor_test
