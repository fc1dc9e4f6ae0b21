// Putting encoded images on the clipboard and reporting failed writes.

#include "clipboard/clipboard.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_clipboard.hpp"
#include "fakes/recording_sink.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"

namespace {

namespace km = kelpmoor_lib;
using kelpmoor_test::FakeClipboard;

km::image::SharedImage image(uint32_t w, uint32_t h) {
    return km::image::RgbaImage::make(w, h, std::vector<uint8_t>(size_t{w} * h * 4, 128));
}

TEST(CopyImage, PngBytesGoOnAsTheyAre) {
    FakeClipboard clipboard;
    const auto png = *km::image::encode_png(*image(5, 3));
    km::clipboard::copy_image_to_clipboard(clipboard, png);
    const auto contents = clipboard.contents();
    const auto* got = std::get_if<FakeClipboard::Image>(&contents);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->png, png);
    EXPECT_EQ(got->width, 5u);
    EXPECT_EQ(got->height, 3u);
}

TEST(CopyImage, OtherFormatsAreOfferedAsPng) {
    FakeClipboard clipboard;
    km::clipboard::copy_image_to_clipboard(clipboard, *km::image::encode_jpeg(*image(9, 7)));
    const auto contents = clipboard.contents();
    const auto* got = std::get_if<FakeClipboard::Image>(&contents);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(km::image::sniff_format(got->png), km::image::ImageFormat::Png);
    EXPECT_EQ(km::image::decode_image(got->png)->image->width(), 9u);
}

TEST(CopyImage, UnreadableBytesLeaveTheClipboardAndWarn) {
    kelpmoor_test::LogCapture log;
    FakeClipboard clipboard;
    const std::vector<uint8_t> junk{'n', 'o', 'p', 'e'};
    km::clipboard::copy_image_to_clipboard(clipboard, junk);
    EXPECT_EQ(clipboard.writes(), 0);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, spdlog::level::warn);
    EXPECT_EQ(records[0].target, "kelpmoor_lib::clipboard::linux");
    EXPECT_EQ(records[0].message, "Zwischenablage: Bild nicht lesbar");
}

TEST(CopyImage, AFailedWriteIsLoggedWithTheClipboardsText) {
    kelpmoor_test::LogCapture log;
    FakeClipboard clipboard;
    clipboard.fail_with("Besitz nicht erhalten");
    km::clipboard::copy_image_to_clipboard(clipboard, *km::image::encode_png(*image(2, 2)));
    km::clipboard::log_clipboard_error({});  // success: nothing
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Zwischenablage: Besitz nicht erhalten");
    EXPECT_EQ(records[0].level, spdlog::level::warn);
}

}  // namespace
