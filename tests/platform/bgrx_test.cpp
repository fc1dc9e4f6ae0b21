#include "platform/bgrx.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelpmoor_test {
namespace {

// X = 0 from the server must not leak out as transparency, and the row padding of the source
// must be skipped.
TEST(BgrxToRgba, SwapsChannelsForcesAlphaAndHonoursStride) {
    const std::vector<uint8_t> src = {
        1, 2, 3,   0, 10,  20,  30,  0, 99, 99,  // row 0 and two padding bytes
        0, 0, 255, 0, 255, 255, 255, 7, 99, 99,
    };
    std::vector<uint8_t> dst(2 * 2 * 4);
    kelpmoor_lib::platform::bgrx_to_rgba(src.data(), 10, 2, 2, dst.data());
    EXPECT_EQ(dst, (std::vector<uint8_t>{3, 2, 1, 255, 30, 20, 10, 255, 255, 0, 0, 255, 255, 255,
                                         255, 255}));
}

}  // namespace
}  // namespace kelpmoor_test
