/*
 * Decodes fixture files and compares the pixels with those of pattern.png, which is itself read by
 * the decoder under test. decode_fixture loads and decodes a file for the tests that expect
 * success; the tests for damaged input call decode_image on the bytes themselves. The remaining
 * tests hold check_png to the decoder's verdict and size, and sniff_format to the format found in
 * the bytes.
 */
#include "image/decode.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image_test_util.hpp"

namespace {

using namespace kelpmoor_lib::image;
using kelpmoor_test::pixel;
using kelpmoor_test::read_fixture;

// Returns null after a failed decode. The ASSERT macros need a function returning void, so
// failures are only recorded here, and callers must assert the pointer before using it.
SharedImage decode_fixture(const std::string& name) {
    const auto bytes = read_fixture(name);
    EXPECT_FALSE(bytes.empty()) << name;
    auto decoded = decode_image(bytes);
    EXPECT_TRUE(decoded) << name;
    if (!decoded) return nullptr;
    EXPECT_EQ(decoded->scale, 1.0);
    return decoded->image;
}

// How a fixture made from pattern.png must come back.
enum class Alpha { Exact, Binary, Opaque };  // Binary: the half-transparent pixel is skipped

// Alpha::Opaque demands alpha 255 everywhere and compares colour even where the pattern is
// transparent. Exact wants the pattern's alpha, and colour wherever that is not zero.
struct RoundTrip {
    const char* file;
    int tolerance;  // per colour channel; lossy codecs drift
    Alpha alpha;
    // The fixture shows each pattern pixel as a scale × scale block; only the block's inner
    // pixels are compared (chroma bleeds across block edges in lossy WebP).
    uint32_t scale = 1;
};

// Maps every decoded pixel back to its pattern pixel, checks alpha at once and collects the
// largest colour difference for one comparison per file.
TEST(DecodeImage, EveryReaderGivesBackThePattern) {
    const auto reference = decode_fixture("pattern.png");
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->width(), 8u);
    ASSERT_EQ(reference->height(), 6u);
    // Cases that leave out the last value have scale 1. lossy.webp has scale 4 and so must come
    // back as 32 x 24.
    const RoundTrip cases[] = {
        {"palette_trns.png", 0, Alpha::Binary}, {"deep16.png", 0, Alpha::Exact},
        {"opaque_rgb.png", 0, Alpha::Opaque},   {"pattern.jpg", 40, Alpha::Opaque},
        {"progressive.jpg", 40, Alpha::Opaque}, {"cmyk.jpg", 48, Alpha::Opaque},
        {"pattern.gif", 0, Alpha::Binary},      {"interlaced.gif", 0, Alpha::Binary},
        {"lossless.webp", 0, Alpha::Exact},     {"lossy.webp", 48, Alpha::Opaque, 4},
        {"animated.webp", 0, Alpha::Exact},     {"rgba.tif", 1, Alpha::Exact},
        {"rgb.tif", 0, Alpha::Opaque},          {"bmp24.bmp", 0, Alpha::Opaque},
        {"bmp32_alpha.bmp", 0, Alpha::Exact},   {"bmp8.bmp", 0, Alpha::Opaque},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto image = decode_fixture(c.file);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width(), 8u * c.scale);
        ASSERT_EQ(image->height(), 6u * c.scale);
        int worst = 0;
        for (uint32_t y = 0; y < image->height(); ++y)
            for (uint32_t x = 0; x < image->width(); ++x) {
                // At scale 4 this leaves columns and rows 1 and 2 of each block, its inner 2 x 2
                // pixels.
                if (c.scale > 1 && (x % c.scale == 0 || y % c.scale == 0 ||
                                    x % c.scale == c.scale - 1 || y % c.scale == c.scale - 1))
                    continue;
                const auto want = pixel(*reference, x / c.scale, y / c.scale);
                const auto got = pixel(*image, x, y);
                // Has to come before the test for a transparent pattern pixel: an opaque fixture
                // has 255 there, not 0.
                if (c.alpha == Alpha::Opaque) {
                    ASSERT_EQ(got.a, 255) << x << "," << y;
                } else if (want.a == 0) {
                    ASSERT_EQ(got.a, 0) << x << "," << y;
                    continue;  // a transparent pixel's colour is not kept by every format
                } else if (c.alpha == Alpha::Binary && want.a != 255) {
                    // A GIF pixel is either opaque or transparent, so half transparency has no
                    // exact counterpart to compare with.
                    continue;
                } else {
                    ASSERT_EQ(got.a, want.a) << x << "," << y;
                }
                worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g),
                                  std::abs(got.b - want.b)});
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(DecodeImage, PicturesWithoutAlphaBecomeOpaque) {
    for (const char* file : {"opaque_rgb.png", "gray.png", "pattern.jpg", "rgb.tif", "bmp24.bmp"}) {
        SCOPED_TRACE(file);
        const auto image = decode_fixture(file);
        ASSERT_TRUE(image);
        // Pixels are four bytes with alpha last, so the alpha bytes are 3, 7, 11 and so on.
        for (std::size_t i = 3; i < image->pixels().size(); i += 4)
            ASSERT_EQ(image->pixels()[i], 255) << "byte " << i;
    }
    const auto gray = decode_fixture("gray.png");
    ASSERT_TRUE(gray);
    const auto p = pixel(*gray, 3, 2);
    EXPECT_TRUE(p.r == p.g && p.g == p.b);
}

TEST(DecodeImage, AnimatedWebPGivesItsFirstFrame) {
    // The second frame is the negated pattern; the first must be the pattern itself.
    const auto image = decode_fixture("animated.webp");
    ASSERT_TRUE(image);
    const auto p = pixel(*image, 0, 0);
    // Red in the pattern; the negated second frame would give 0, 255, 255 here, so all three
    // channels tell the frames apart.
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
}

// Covers unsupported formats, bare signatures, offsets past the end and truncated files. All must
// give the same error and the same German text.
TEST(DecodeImage, RefusesWhatIsNoReadableImage) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
        {"HEIC file", read_fixture("tiny.heic")},
        {"text named .png", read_fixture("text_named.png")},
        {"empty", {}},
        {"PNG signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        {"JPEG start only", {0xFF, 0xD8, 0xFF}},
        {"BM and nothing", {'B', 'M'}},
        // Pixel data past the end of the file.
        {"TIFF strip past the end", read_fixture("past_end_strip.tif")},
        {"TIFF LZW strip past the end", read_fixture("past_end_lzw.tif")},
        {"TIFF tile past the end", read_fixture("past_end_tile.tif")},
    };
    // Every decodable fixture cut short, in its header or in its pixel data, is damaged.
    for (const char* file : {"pattern.png", "pattern.jpg", "progressive.jpg", "pattern.gif",
                             "lossless.webp", "lossy.webp", "rgba.tif", "bmp24.bmp", "bmp8.bmp"}) {
        const auto bytes = read_fixture(file);
        // Keeps the 40-byte cut inside the buffer and makes sure that it really removes something.
        ASSERT_GT(bytes.size(), 40u) << file;
        for (std::size_t keep : {std::size_t{40}, bytes.size() * 2 / 3})
            inputs.push_back({std::string(file) + " cut to " + std::to_string(keep),
                              std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep)});
    }
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        // A fixture that could not be loaded would be refused too, for the wrong reason, so only
        // the entry meant to be empty may be.
        if (name != "empty") {
            ASSERT_FALSE(bytes.empty());
        }
        const auto decoded = decode_image(bytes);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), ImageError::Decoding);
        EXPECT_EQ(display_text(decoded.error()), "Datei ist kein lesbares Bild");
    }
}

// Reading a PNG through for its size takes exactly the PNGs the decoder takes, at its size.
TEST(CheckPng, AgreesWithTheDecoder) {
    // The inputs mix whole PNGs, damaged ones and files that are no PNG. No outcome is written
    // down for them: the decoder's own result is the expectation.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    for (const char* file : {"pattern.png", "deep16.png", "gray.png", "opaque_rgb.png",
                             "palette_trns.png", "pattern.jpg", "text_named.png"})
        inputs.push_back({file, read_fixture(file)});
    const auto png = read_fixture("pattern.png");
    ASSERT_GT(png.size(), 100u);
    // The closing IEND chunk of a PNG takes 12 bytes, so dropping 13 also takes the last checksum
    // byte of the chunk before it.
    for (std::size_t keep : {std::size_t{40}, png.size() * 2 / 3, png.size() - 13})
        inputs.push_back({"pattern.png cut to " + std::to_string(keep),
                          std::vector<uint8_t>(png.begin(), png.begin() + keep)});
    auto flipped = png;
    flipped[flipped.size() / 2] ^= 0x40;
    inputs.push_back({"pattern.png with a byte flipped in its pixel data", flipped});
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        const auto decoded = decode_image(bytes);
        const auto checked = check_png(bytes);
        // pattern.jpg decodes but is no PNG, so a successful decode alone does not mean that
        // check_png must accept the bytes.
        const bool png_read = decoded && sniff_format(bytes) == ImageFormat::Png;
        // Once this holds, an accepted check implies a decoded image, which the size comparison
        // below dereferences.
        ASSERT_EQ(checked.has_value(), png_read);
        if (checked) {
            EXPECT_EQ(checked->width, decoded->image->width());
            EXPECT_EQ(checked->height, decoded->image->height());
        } else {
            EXPECT_EQ(checked.error(), ImageError::Decoding);
        }
    }
}

// Only the bytes are passed in, so the .png in text_named.png cannot influence the result.
TEST(SniffFormat, GoesByContentOnly) {
    const struct {
        const char* file;
        ImageFormat format;
    } cases[] = {
        {"pattern.png", ImageFormat::Png},   {"pattern.jpg", ImageFormat::Jpeg},
        {"pattern.gif", ImageFormat::Gif},   {"lossy.webp", ImageFormat::WebP},
        {"rgba.tif", ImageFormat::Tiff},     {"bmp24.bmp", ImageFormat::Bmp},
        {"tiny.heic", ImageFormat::Unknown}, {"text_named.png", ImageFormat::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(sniff_format(read_fixture(c.file)), c.format) << c.file;
    // "RIFF" alone is not WebP (a WAV file starts the same way).
    const std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // The four bytes at offset 8 decide: WAVE here, WEBP in a WebP file.
    EXPECT_EQ(sniff_format(wav), ImageFormat::Unknown);
}

}  // namespace
