// Tesseract's OpenMP threads only slow the tests down; start them as the program starts.
#include <gtest/gtest.h>

#include "ocr/thread_limit.hpp"

int main(int argc, char** argv) {
    kelpmoor_lib::ocr::ensure_omp_thread_limit(argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
