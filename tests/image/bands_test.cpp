// Image work that splits its rows into bands comes out the same on the running program's crew
// and on a test runner's bands, which run every band on the calling thread.

#include "threads/bands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fakes/fake_runner.hpp"
#include "image/encode.hpp"
#include "image/resize.hpp"
#include "image_test_util.hpp"

namespace {

using namespace kelpmoor_lib::image;
using kelpmoor_test::make_image;
using kelpmoor_test::Rgba;

struct Made {
    EncodedBytes png;
    std::vector<uint8_t> resized;
};

Made make_both(const SharedImage& image, kelpmoor_lib::threads::Bands& bands) {
    auto png = encode_png(*image, bands);
    EXPECT_TRUE(png);
    auto resized = resize_image(image, 777, 501, bands);
    EXPECT_TRUE(resized);
    if (!png || !resized) return {};
    const auto px = (*resized)->pixels();
    return {std::move(*png), {px.begin(), px.end()}};
}

TEST(Bands, TheProgramsCrewAndATestRunnersBandsMakeTheSameImages) {
    // Large enough that both the PNG's rows and the resize are worked in bands.
    const auto image = make_image(1600, 1003, [](uint32_t x, uint32_t y) {
        const uint32_t n = (x * 2654435761u) ^ (y * 40503u);
        return Rgba{int(n % 7 == 0 ? n >> 8 & 255 : 240), int(y % 256), int(x % 256), 255};
    });
    kelpmoor_lib::threads::BandCrew crew;
    const Made on_crew = make_both(image, crew);
    kelpmoor_test::FakeRunner runner;
    const Made inline_made = make_both(image, runner.bands());
    // Both the PNG and the resize ran their bands on the runner's.
    EXPECT_EQ(runner.band_jobs(), 2u);
    EXPECT_EQ(inline_made.png, on_crew.png);
    EXPECT_TRUE(std::ranges::equal(inline_made.resized, on_crew.resized));
    EXPECT_FALSE(on_crew.png.empty());
}

}  // namespace
