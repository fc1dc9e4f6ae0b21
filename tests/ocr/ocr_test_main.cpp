// Tesseract's OpenMP threads only slow the tests down. This test program links the engines, so
// libgomp loaded with it and read no limit: start it again with the limit set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr && setenv("OMP_THREAD_LIMIT", "1", 1) == 0)
        execv("/proc/self/exe", argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
