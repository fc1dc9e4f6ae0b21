#include "ocr/thread_limit.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelpmoor_lib::ocr {

void ensure_omp_thread_limit(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr || argv == nullptr || argv[0] == nullptr) return;
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0) return;
    // The running file, whatever path or name started it; it cannot have been replaced yet.
    execv("/proc/self/exe", argv);
    // Logging is not set up this early.
    std::fprintf(stderr, "OMP_THREAD_LIMIT: Neustart fehlgeschlagen: %s\n", std::strerror(errno));
}

}  // namespace kelpmoor_lib::ocr
