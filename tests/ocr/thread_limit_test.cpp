// Started without OMP_THREAD_LIMIT (CTest removes it), the program's start sets it and starts
// again, so the OpenMP runtime that Tesseract loads with the process runs one thread.

#include "ocr/thread_limit.hpp"

#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const pid_t pid = getpid();
    const bool second_start = argc > 1 && std::strcmp(argv[1], "--second") == 0;
    if (!second_start && std::getenv("OMP_THREAD_LIMIT") != nullptr) {
        std::fprintf(stderr, "started with OMP_THREAD_LIMIT; nothing shown\n");
        return 1;
    }
    // The same process comes back with the same arguments; mark the second run through them.
    char second[] = "--second";
    char* args[] = {argv[0], second, nullptr};
    if (!second_start) {
        if (setenv("KM_FIRST_PID", std::to_string(pid).c_str(), 1) != 0) return 1;
        kelpmoor_lib::ocr::ensure_omp_thread_limit(args);
        std::fprintf(stderr, "no restart\n");
        return 1;
    }
    const char* first = std::getenv("KM_FIRST_PID");
    if (first == nullptr || std::atoi(first) != pid) {
        std::fprintf(stderr, "not the same process\n");
        return 1;
    }
    const int limit = omp_get_thread_limit();
    std::printf("omp_get_thread_limit() = %d\n", limit);
    // A second call with the variable set changes nothing and returns.
    kelpmoor_lib::ocr::ensure_omp_thread_limit(args);
    return limit == 1 ? 0 : 1;
}
