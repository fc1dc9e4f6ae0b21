#pragma once
// Tesseract as Debian builds it runs OpenMP teams that only burn CPU (three to four times the
// CPU for the same wall time) and oversubscribe the cores when several engines run. libgomp
// reads OMP_THREAD_LIMIT once, when it is loaded, and it is loaded with the program (through
// libavcodec), so neither setenv in main nor omp_set_num_threads nor a late dlopen helps.
// Setting it in a .preinit_array function does not work either: the environment is not set up
// yet there, and libc's own start-up puts the original one back. What works is to start again.

namespace kelpmoor_lib::ocr {

// First thing at start (run() calls it): when OMP_THREAD_LIMIT is unset, sets it to 1 and replaces
// the process image with the same executable and arguments (same PID). A failed exec is logged to
// stderr and the program carries on without the limit. Returns only when no exec happened.
void ensure_omp_thread_limit(char** argv);

}  // namespace kelpmoor_lib::ocr
