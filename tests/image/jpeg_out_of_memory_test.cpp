// The JPEG writer when memory runs out while its output grows: an encoding error, nothing freed
// twice, and the next encoding works again.
#include <gtest/gtest.h>

#include <vector>

#include "fakes/failing_malloc.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"

namespace {

using namespace kelpmoor_lib::image;
namespace failing_malloc = kelpmoor_test::failing_malloc;

// Noise compresses badly: about 2 MB of JPEG, grown from a far smaller first buffer.
SharedImage noise(uint32_t side) {
    std::vector<uint8_t> px(std::size_t(side) * side * 4);
    uint32_t state = 12345;
    for (auto& b : px) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return RgbaImage::make(side, side, std::move(px));
}

TEST(JpegEncode, MemoryRunningOutWhileTheOutputGrowsIsAnEncodingError) {
    if (!failing_malloc::available()) GTEST_SKIP() << "a sanitizer owns malloc";
    const auto image = noise(1024);
    // The compressor's own buffers stay below this; the output's growths pass it.
    failing_malloc::fail_from(512 * 1024);
    const auto failed = encode_jpeg(*image);
    failing_malloc::stop();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), ImageError::Encoding);

    const auto encoded = encode_jpeg(*image);
    ASSERT_TRUE(encoded);
    const auto back = decode_image(*encoded);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image->width(), 1024u);
}

}  // namespace
