/*
 * Limits OpenMP to one thread, keeping a limit already set.
 */
#include "ocr/thread_limit.hpp"

#include <cstdlib>

namespace kelpmoor_lib::ocr {

void set_omp_thread_limit() { setenv("OMP_THREAD_LIMIT", "1", 0); }

}  // namespace kelpmoor_lib::ocr
