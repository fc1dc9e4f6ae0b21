#pragma once
// Tesseract as Debian builds it runs OpenMP teams that only burn CPU (three to four times the
// CPU for the same wall time) and oversubscribe the cores when several engines run. libgomp
// reads OMP_THREAD_LIMIT once, when it is loaded, and omp_set_num_threads cannot lower that
// limit. The program loads libgomp only with the text or the recording module (src/modules),
// long after the start, so setting the variable at the start is enough.

namespace kelpmoor_lib::ocr {

// Sets OMP_THREAD_LIMIT to 1 unless it is set; it rules an OpenMP runtime loaded afterwards.
// First thing at start (run() calls it), while no other thread exists.
void set_omp_thread_limit();

}  // namespace kelpmoor_lib::ocr
