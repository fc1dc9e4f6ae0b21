// The export operations: the auto format rule, downscaling, the save-as format, and where
// the bytes end up (clipboard, save folder, the named file).

#include "output/export_ops.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "fakes/fake_clipboard.hpp"
#include "fakes/fake_runner.hpp"
#include "fakes/temp_folder.hpp"
#include "fakes/test_bands.hpp"
#include "image/decode.hpp"

namespace {

namespace km = kelpmoor_lib;
using km::image::RgbaImage;

// Every pixel is the opaque colour (10, 20, 30), so the image has one distinct colour whatever its
// size. In a small image that one colour can still be a large share: 1 of 4 pixels is 0.25.
km::image::SharedImage solid(uint32_t w, uint32_t h) {
    // Widening the first factor makes the whole product size_t; uint32_t arithmetic could wrap for
    // a large image.
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = 10, px[i + 1] = 20, px[i + 2] = 30, px[i + 3] = 255;
    return RgbaImage::make(w, h, std::move(px));
}

// Every pixel a different colour, or only `distinct` colours repeating.
km::image::SharedImage varied(uint32_t w, uint32_t h, uint32_t distinct) {
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t p = 0; p < size_t{w} * h; ++p) {
        // The colour number repeats after `distinct` pixels and is spread over red, green and
        // blue, lowest byte first: pixel 300 of 10000 colours becomes (44, 1, 0). It must not be
        // zero, and a value of at least w * h makes every pixel unique as long as the numbers fit
        // in 24 bits.
        const auto v = static_cast<uint32_t>(p % distinct);
        px[p * 4] = static_cast<uint8_t>(v), px[p * 4 + 1] = static_cast<uint8_t>(v >> 8);
        px[p * 4 + 2] = static_cast<uint8_t>(v >> 16), px[p * 4 + 3] = 255;
    }
    return RgbaImage::make(w, h, std::move(px));
}

std::vector<uint8_t> read(const std::filesystem::path& p) {
    // A file that cannot be opened yields an empty vector rather than an error, so a missing file
    // shows up in the decoding or sniffing that follows.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AutoFormat, MoreThanAFifthDistinctChoosesJpeg) {
    EXPECT_FALSE(km::output::prefers_jpeg(*solid(5, 1)));  // 1/5 = 0.2 exactly: PNG
    EXPECT_TRUE(km::output::prefers_jpeg(*solid(4, 1)));   // 1/4
    EXPECT_TRUE(km::output::prefers_jpeg(*varied(100, 100, 10000)));
    // 2000 colours among 10000 pixels is 0.2. Like the five-pixel case above, it pins the
    // comparison as strictly greater, here with an image of more than one colour.
    EXPECT_FALSE(km::output::prefers_jpeg(*varied(100, 100, 2000)));  // exactly a fifth
    // 1000 × 1000 samples every 7th pixel (step = ceil(1e6 / 160000)); 7 colours repeating
    // means every sample has the same colour.
    EXPECT_FALSE(km::output::prefers_jpeg(*varied(1000, 1000, 7)));
}

TEST(Downscale, OnlyAboveScaleOneAndWhenAsked) {
    using km::output::downscaled_size;
    using Size = std::optional<std::pair<uint64_t, uint64_t>>;
    // Half a pixel rounds up to one, so the smallest image keeps a usable size instead of
    // collapsing to zero.
    EXPECT_EQ(downscaled_size(1, 1, 2.0, true), (Size{{1, 1}}));
    EXPECT_EQ(downscaled_size(3, 5, 2.0, true), (Size{{2, 3}}));  // 1.5 and 2.5 round up
    // An empty optional means the image stays as it is. Both conditions are needed: here the scale
    // is not above one, and in the next line downscaling is not asked for.
    EXPECT_EQ(downscaled_size(200, 100, 1.0, true), Size{});
    EXPECT_EQ(downscaled_size(200, 100, 2.0, false), Size{});
    // Fractional scales divide as well: 200 / 1.25 = 160 and 100 / 1.25 = 80.
    EXPECT_EQ(downscaled_size(200, 100, 1.25, true), (Size{{160, 80}}));
}

TEST(SaveAsFormat, JpegOnlyForJpgAndJpegNames) {
    // Case is ignored and only the last extension counts, so x.png.jpeg is a JPEG name.
    for (const char* yes : {"/a/b.jpg", "/a/b.JPEG", "/a/b.JpG", "/a/x.png.jpeg"})
        EXPECT_TRUE(km::output::names_jpeg(yes)) << yes;
    // The less obvious refusals follow from how paths split: .jpg alone is a file name without an
    // extension, and the trailing slash leaves b.jpg/ with an empty file name.
    for (const char* no : {"/a/b.jpe", "/a/b", "/a/.jpg", "/a/b.", "/a/b.png", "/a/b.jpg/"})
        EXPECT_FALSE(km::output::names_jpeg(no)) << no;
}

TEST(CopyCapture, TakesTheClipboardWhileThePngIsEncoded) {
    kelpmoor_test::FakeRunner runner;
    kelpmoor_test::FakeClipboard clipboard;
    ASSERT_TRUE(km::output::copy_capture(runner, clipboard, solid(8, 4)));
    // Offered with the encoding under way, not set once it is done.
    EXPECT_EQ(clipboard.offers(), 1);
    // The copy has to outlive `image`, which points into it.
    const auto contents = clipboard.contents();
    const auto* image = std::get_if<kelpmoor_test::FakeClipboard::Image>(&contents);
    ASSERT_NE(image, nullptr);
    auto decoded = km::image::decode_image(image->png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(km::image::sniff_format(image->png), km::image::ImageFormat::Png);
    // PNG is lossless, so the decoded pixels must match the source exactly, not just closely.
    EXPECT_TRUE(std::ranges::equal(decoded->image->pixels(), solid(8, 4)->pixels()));
    EXPECT_EQ(std::pair(image->width, image->height), std::pair(8u, 4u));

    // A failed write still fails the copy, with the clipboard's own text.
    kelpmoor_test::FakeClipboard refusing;
    refusing.fail_with("besetzt");
    auto refused = km::output::copy_capture(runner, refusing, solid(8, 4));
    ASSERT_FALSE(refused);
    EXPECT_EQ(display_text(refused.error()), "besetzt");
}

// The encoding thread comes from the runner: without one the PNG is made first and set.
TEST(CopyCapture, WithoutAnEncodingThreadSetsTheClipboardOnceThePngIsMade) {
    kelpmoor_test::FakeRunner runner;
    runner.no_thread = true;
    kelpmoor_test::FakeClipboard clipboard;
    ASSERT_TRUE(km::output::copy_capture(runner, clipboard, solid(8, 4)));
    // No offer was made, yet the contents below hold the image, so the clipboard was filled by the
    // plain set.
    EXPECT_EQ(clipboard.offers(), 0);
    const auto contents = clipboard.contents();
    const auto* image = std::get_if<kelpmoor_test::FakeClipboard::Image>(&contents);
    ASSERT_NE(image, nullptr);
    auto decoded = km::image::decode_image(image->png);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(std::ranges::equal(decoded->image->pixels(), solid(8, 4)->pixels()));
}

TEST(SaveCapture, WritesANewFileInTheSaveFolderInTheChosenFormat) {
    kelpmoor_test::TempFolder dir;
    km::settings::Settings settings;
    settings.saveFolder = dir / "neu";  // created on the way
    // This stays on for all three saves, but only the first has a scale above one. The later ones
    // pass 1.0 and keep their 64 × 64 pixels.
    settings.downscaleOnSave = true;
    // One colour among so many pixels is far below a fifth, so the default format rule picks PNG.
    auto png_path =
        km::output::save_capture(kelpmoor_test::inline_bands(), solid(40, 20), 2.0, settings);
    ASSERT_TRUE(png_path) << display_text(png_path.error());
    EXPECT_EQ(png_path->parent_path(), dir / "neu");
    EXPECT_EQ(png_path->extension(), ".png");
    auto decoded = km::image::decode_image(read(*png_path));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->image->width(), 20u);  // downscaled by the scale

    // 64 × 64 is 4096 pixels, each with its own colour, so the same settings now lead to JPEG.
    auto jpg_path = km::output::save_capture(kelpmoor_test::inline_bands(), varied(64, 64, 4096),
                                             1.0, settings);
    ASSERT_TRUE(jpg_path);
    EXPECT_EQ(jpg_path->extension(), ".jpg");
    EXPECT_EQ(km::image::sniff_format(read(*jpg_path)), km::image::ImageFormat::Jpeg);
    EXPECT_NE(*jpg_path, *png_path);

    // An explicit format overrides the colour count: the image that has just become a JPEG is
    // written as PNG.
    settings.saveFormat = km::settings::SaveFormat::Png;
    auto forced = km::output::save_capture(kelpmoor_test::inline_bands(), varied(64, 64, 4096), 1.0,
                                           settings);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->extension(), ".png");
}

TEST(SaveCaptureAs, ReplacesExactlyThatFileAndNeverMakesItsFolder) {
    kelpmoor_test::TempFolder dir;
    const km::settings::Settings settings;
    // One colour in 36 pixels would give PNG under the automatic rule, so a JPEG here shows that
    // the file name decides. The upper-case extension counts too.
    const auto target = dir / "bild.JPG";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the save replaces it.
    std::ofstream(target) << "old";
    ASSERT_TRUE(km::output::save_capture_as(kelpmoor_test::inline_bands(), solid(6, 6), 2.0,
                                            settings, target));
    const auto bytes = read(target);
    EXPECT_EQ(km::image::sniff_format(bytes), km::image::ImageFormat::Jpeg);
    EXPECT_EQ(km::image::decode_image(bytes)->image->width(), 6u);  // downscale is off

    // Unlike the save folder above, a missing parent folder is an error here. The message names
    // the folder, not the file, and the last check makes sure that the failed save did not create
    // it.
    auto missing = km::output::save_capture_as(kelpmoor_test::inline_bands(), solid(6, 6), 1.0,
                                               settings, dir / "nein/a.png");
    ASSERT_FALSE(missing);
    EXPECT_EQ(
        display_text(missing.error()),
        "Speichern fehlgeschlagen: " + (dir / "nein").string() + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir / "nein"));
}

}  // namespace
