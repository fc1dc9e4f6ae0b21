// The encoder's colour conversion: known colours land on their BT.601 limited-range values in
// the right planes, whichever way the rows run in memory and with an odd last column and row.

#include "recording/yuv420.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kelpmoor_lib::recording {
namespace {

struct Colour {
    const char* name;
    std::array<uint8_t, 3> rgb;
    int y, u, v;  // BT.601, limited range, rounded
};

// 5 × 3 pixels: three 2 × 2 chroma blocks on top (the last one column wide), three one row high
// below, each a single colour.
constexpr std::size_t kWidth = 5;
constexpr std::size_t kHeight = 3;
constexpr std::array<Colour, 6> kBlocks{{
    {"white", {255, 255, 255}, 235, 128, 128},
    {"black", {0, 0, 0}, 16, 128, 128},
    {"red", {255, 0, 0}, 81, 90, 240},
    {"green", {0, 255, 0}, 145, 54, 34},
    {"blue", {0, 0, 255}, 41, 240, 110},
    {"grey", {128, 128, 128}, 126, 128, 128},
}};

std::size_t block_of(std::size_t x, std::size_t y) { return (y / 2) * 3 + x / 2; }

TEST(Yuv420, KnownColoursLandOnTheirValuesInEitherRowOrder) {
    for (const bool bottom_first : {false, true}) {
        SCOPED_TRACE(bottom_first ? "rows bottom first" : "rows top first");
        // Padded rows, X set to junk that must not matter.
        constexpr std::size_t kStride = kWidth * 4 + 12;
        std::vector<uint8_t> bgrx(kStride * kHeight, 0x5a);
        for (std::size_t y = 0; y < kHeight; ++y) {
            const std::size_t row = bottom_first ? kHeight - 1 - y : y;
            for (std::size_t x = 0; x < kWidth; ++x) {
                const auto& rgb = kBlocks[block_of(x, y)].rgb;
                uint8_t* px = &bgrx[row * kStride + x * 4];
                px[0] = rgb[2];
                px[1] = rgb[1];
                px[2] = rgb[0];
                px[3] = static_cast<uint8_t>(0x11 * (x + y));
            }
        }
        const uint8_t* first_row = bottom_first ? &bgrx[kStride * (kHeight - 1)] : bgrx.data();
        const int stride = static_cast<int>(kStride);

        constexpr std::size_t kYStride = 8;
        constexpr std::size_t kCStride = 4;
        std::vector<uint8_t> y(kYStride * kHeight);
        std::vector<uint8_t> u(kCStride * 2);
        std::vector<uint8_t> v(kCStride * 2);
        bgrx_to_yuv420(first_row, bottom_first ? -stride : stride, kWidth, kHeight,
                       {y.data(), kYStride, u.data(), kCStride, v.data(), kCStride});

        for (std::size_t py = 0; py < kHeight; ++py)
            for (std::size_t px = 0; px < kWidth; ++px) {
                const Colour& c = kBlocks[block_of(px, py)];
                SCOPED_TRACE(c.name);
                EXPECT_NEAR(y[py * kYStride + px], c.y, 1) << px << "," << py;
            }
        for (std::size_t cy = 0; cy < 2; ++cy)
            for (std::size_t cx = 0; cx < 3; ++cx) {
                const Colour& c = kBlocks[cy * 3 + cx];
                SCOPED_TRACE(c.name);
                EXPECT_NEAR(u[cy * kCStride + cx], c.u, 1);
                EXPECT_NEAR(v[cy * kCStride + cx], c.v, 1);
            }
    }
}

}  // namespace
}  // namespace kelpmoor_lib::recording
