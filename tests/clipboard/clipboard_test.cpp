// Reporting failed clipboard writes, and a write of bytes still being encoded.

#include "clipboard/clipboard.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_clipboard.hpp"
#include "fakes/recording_sink.hpp"

namespace {

namespace km = kelpmoor_lib;
using kelpmoor_test::FakeClipboard;

TEST(ClipboardError, AFailedWriteIsLoggedWithTheClipboardsText) {
    kelpmoor_test::LogCapture log;
    km::clipboard::log_clipboard_error(std::unexpected(std::string("Besitz nicht erhalten")));
    km::clipboard::log_clipboard_error({});  // success: nothing
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Zwischenablage: Besitz nicht erhalten");
    EXPECT_EQ(records[0].level, spdlog::level::warn);
    EXPECT_EQ(records[0].target, "kelpmoor_lib::clipboard::linux");
}

// Where a clipboard cannot serve requests itself, an offer waits for the bytes; an encoding
// that failed is no image.
TEST(ClipboardOffer, WaitsForTheBytesAndRefusesNone) {
    FakeClipboard clipboard;
    std::promise<km::clipboard::PngBytes> made;
    made.set_value(std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(clipboard.offer_png(made.get_future().share(), 4, 2));
    const auto contents = clipboard.contents();
    ASSERT_TRUE(std::holds_alternative<FakeClipboard::Image>(contents));
    EXPECT_EQ(std::get<FakeClipboard::Image>(contents).png, (std::vector<uint8_t>{1, 2, 3}));

    std::promise<km::clipboard::PngBytes> failed;
    failed.set_value(nullptr);
    EXPECT_FALSE(clipboard.offer_png(failed.get_future().share(), 4, 2));
    EXPECT_EQ(clipboard.writes(), 1);
}

}  // namespace
