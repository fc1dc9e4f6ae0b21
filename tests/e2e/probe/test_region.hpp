#pragma once
// The probe program's stand-in for a drag in the overlay, until the end-to-end tests drive the
// overlay itself: when TOVRIN_TEST_REGION is "<mode> <png file>" (mode ocr or t3), two seconds
// after setup the image becomes a frozen display of its own size and the whole of it is
// delivered as a region in that mode, on a worker, exactly as a finished selection's region
// is. The outcome is printed ("test region: done" or the failure's text) and reported like an
// action's.

#include "actions/program.hpp"

namespace kelpmoor_test {

inline constexpr const char* kTestRegionVariable = "TOVRIN_TEST_REGION";

// Main thread, at the end of setup.
void run_test_region_from_environment(const kelpmoor_lib::actions::Program& program);

}  // namespace kelpmoor_test
