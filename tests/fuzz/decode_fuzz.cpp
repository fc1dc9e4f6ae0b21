// libFuzzer target: decode_image on arbitrary bytes must answer an image or Decoding, never
// crash, hang, leak or read out of bounds. Seed it with tests/fixtures/image/. Not part of the
// normal test run; see CMakeLists.txt here for building and running it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kelpmoor_lib::image;
    const auto decoded = decode_image({data, size});
    if (decoded) {
        const auto& image = *decoded->image;
        if (image.width() == 0 || image.height() == 0 ||
            image.pixels().size() != std::size_t{image.width()} * image.height() * 4 ||
            image.pixels().size() > 512u * 1024 * 1024)
            std::abort();
        // Touch every byte so a partly initialised buffer shows under the sanitizers; the
        // volatile store keeps the loop from being optimised away (any sum is a valid image's).
        unsigned sum = 0;
        for (uint8_t byte : image.pixels()) sum += byte;
        static volatile unsigned sink;
        sink = sum;
    } else if (decoded.error() != ImageError::Decoding) {
        std::abort();
    }
    return 0;
}
