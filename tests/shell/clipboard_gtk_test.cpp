// The GTK clipboard against real X clients (xclip) under Xvfb: what we offer, what a paste
// receives, and what we read back from another owner.

#include "shell/clipboard_gtk.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakes/command_output.hpp"
#include "fakes/temp_folder.hpp"
#include "fakes/test_bands.hpp"
#include "fakes/worker_with_loop.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "shell/file_dialog.hpp"
#include "shell/main_thread.hpp"

namespace {

namespace km = kelpmoor_lib;
using kelpmoor_test::command_output;
using kelpmoor_test::on_worker_with_loop;
using kelpmoor_test::TempFolder;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

km::image::SharedImage pattern(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (uint32_t i = 0; i < w * h; ++i) {
        px[i * 4] = static_cast<uint8_t>(i * 3);
        px[i * 4 + 1] = static_cast<uint8_t>(i / w * 20);
        px[i * 4 + 2] = static_cast<uint8_t>(200 - i % w);
        px[i * 4 + 3] = 255;
    }
    return km::image::RgbaImage::make(w, h, std::move(px));
}

bool same_pixels(const std::vector<uint8_t>& encoded, const km::image::RgbaImage& want) {
    auto decoded = km::image::decode_image(encoded);
    if (!decoded) return false;
    const auto& got = *decoded->image;
    return got.width() == want.width() && got.height() == want.height() &&
           std::equal(got.pixels().begin(), got.pixels().end(), want.pixels().begin());
}

// xclip -i serves the clipboard from a background process that may take it over only after
// the command returned: wait until the clipboard's targets say it did.
void wait_for_targets(const std::function<bool(const std::string&)>& ready) {
    for (int i = 0; i < 100; ++i) {
        if (ready(command_output("xclip -selection clipboard -t TARGETS -o 2>/dev/null"))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
bool has(const std::string& targets, const char* target) {
    return targets.find(target) != std::string::npos;
}

TEST(ClipboardGtk, OffersReadsAndTextRoundTrips) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    km::shell::detail::start_main_queue();
    km::shell::SystemClipboard clipboard(std::chrono::milliseconds(3000));
    TempFolder folder;
    const auto image = pattern(37, 23);
    const auto png = *km::image::encode_png(*image, kelpmoor_test::inline_bands());

    on_worker_with_loop([&] {
        // Our image: image/png first, served byte for byte; other types made from it.
        ASSERT_TRUE(clipboard.set_png(png, 37, 23));
        const auto targets = command_output("xclip -selection clipboard -t TARGETS -o");
        // image/png is the first image type offered.
        EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
        EXPECT_EQ(targets.find("image/png"), targets.find("image/")) << targets;
        EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
        EXPECT_EQ(bytes(command_output("xclip -selection clipboard -t image/png -o")), png);
        EXPECT_TRUE(same_pixels(bytes(command_output("xclip -selection clipboard -t image/bmp -o")),
                                *image));
        // Reading our own offer back.
        EXPECT_EQ(clipboard.read_image(), png);

        // Another owner's PNG comes back unchanged.
        const auto other = *km::image::encode_png(*pattern(5, 9), kelpmoor_test::inline_bands());
        kelpmoor_test::write_text(folder / "other.png", std::string(other.begin(), other.end()));
        command_output("xclip -selection clipboard -t image/png -i '" +
                       (folder / "other.png").string() + "' >/dev/null 2>&1");
        wait_for_targets([](const std::string& t) { return !has(t, "image/bmp"); });
        EXPECT_EQ(clipboard.read_image(), other);

        // An owner with only a BMP: its bytes as they came, for the decoder.
        command_output("convert '" + (folder / "other.png").string() +
                       "' 'BMP3:" + (folder / "other.bmp").string() + "'");
        command_output("xclip -selection clipboard -t image/bmp -i '" +
                       (folder / "other.bmp").string() + "' >/dev/null 2>&1");
        wait_for_targets([](const std::string& t) { return !has(t, "image/png"); });
        auto from_bmp = clipboard.read_image();
        ASSERT_TRUE(from_bmp);
        EXPECT_EQ(*from_bmp, bytes(kelpmoor_test::read_text(folder / "other.bmp")));
        EXPECT_TRUE(same_pixels(*from_bmp, *pattern(5, 9)));

        // Text is no image.
        command_output("printf 'nur Text' | xclip -selection clipboard -i >/dev/null 2>&1");
        wait_for_targets([](const std::string& t) { return !has(t, "image/"); });
        EXPECT_FALSE(clipboard.read_image());

        // Our text reaches a paste as UTF-8 (this also ends the xclip owners).
        ASSERT_TRUE(clipboard.set_text("Grüße aus Tovrin"));
        EXPECT_EQ(command_output("xclip -selection clipboard -o"), "Grüße aus Tovrin");
        EXPECT_FALSE(clipboard.read_image());
    });

    // On the main loop a read would wait on itself: none at once.
    EXPECT_FALSE(clipboard.read_image());
}

// A capture owns the clipboard while its PNG is still being encoded: TARGETS lists image/png at
// once, a paste that asks early gets the bytes once they are made, and a failed encoding gives
// a paste nothing.
TEST(ClipboardGtk, APendingPngIsOwnedAtOnceAndServedWhenMade) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    km::shell::detail::start_main_queue();
    km::shell::SystemClipboard clipboard(std::chrono::milliseconds(3000));
    const auto png = *km::image::encode_png(*pattern(37, 23), kelpmoor_test::inline_bands());

    on_worker_with_loop([&] {
        std::promise<km::clipboard::PngBytes> made;
        ASSERT_TRUE(clipboard.offer_png(made.get_future().share(), 37, 23));
        EXPECT_TRUE(has(command_output("xclip -selection clipboard -t TARGETS -o"), "image/png"));
        std::string pasted;
        std::thread paste(
            [&] { pasted = command_output("xclip -selection clipboard -t image/png -o"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the paste is waiting
        made.set_value(std::make_shared<const std::vector<uint8_t>>(png));
        paste.join();
        EXPECT_EQ(bytes(pasted), png);

        std::promise<km::clipboard::PngBytes> failed;
        ASSERT_TRUE(clipboard.offer_png(failed.get_future().share(), 37, 23));
        failed.set_value(nullptr);
        EXPECT_EQ(command_output("xclip -selection clipboard -t image/png -o 2>/dev/null"), "");
        EXPECT_FALSE(clipboard.read_image());
    });
}

TEST(FileDialog, PatternsMatchAnyLetterCase) {
    EXPECT_EQ(km::shell::any_case_pattern("png"), "*.[pP][nN][gG]");
    EXPECT_EQ(km::shell::any_case_pattern("JPEG"), "*.[jJ][pP][eE][gG]");
    EXPECT_EQ(km::shell::any_case_pattern("mp4"), "*.[mM][pP]4");
}

}  // namespace
