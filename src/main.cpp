#include "lib/run.hpp"
#include "ocr/thread_limit.hpp"

int main(int argc, char** argv) {
    kelpmoor_lib::ocr::ensure_omp_thread_limit(argv);
    return kelpmoor_lib::run(argc, argv);
}
