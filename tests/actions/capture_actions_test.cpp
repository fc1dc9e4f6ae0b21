#include "actions/capture_actions.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "fakes/fake_program.hpp"
#include "fakes/png_bytes.hpp"
#include "image/encode.hpp"

namespace {

using namespace kelpmoor_lib;
using kelpmoor_test::TempFolder;
namespace png_bytes = kelpmoor_test::png_bytes;

std::vector<uint8_t> small_png() {
    std::vector<uint8_t> px(3 * 2 * 4, 200);
    return *image::encode_png(*image::RgbaImage::make(3, 2, std::move(px)));
}

// Only an empty clipboard is "Kein Bild"; an image it offers that does not decode is the image
// error, as a file that does not decode is.
TEST(LoadClipboardImage, AnImageThatDoesNotDecodeIsTheImageErrorNotAnEmptyClipboard) {
    auto cut = small_png();
    cut.resize(cut.size() - 20);
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> offered;
        std::optional<std::string> error;
        std::vector<std::string> notes;
        bool shot;
    };
    const Case cases[] = {
        {"nothing offered",
         std::nullopt,
         std::nullopt,
         {"Kein Bild: Die Zwischenablage enthält kein Bild."},
         false},
        {"an image", small_png(), std::nullopt, {}, true},
        {"a damaged PNG", cut, "Datei ist kein lesbares Bild", {}, false},
        {"a PNG over the size limit",
         png_bytes::file(20000, 20000, {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF}),
         "Datei ist kein lesbares Bild",
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelpmoor_test::FakeProgram p;
        if (c.offered) {
            ASSERT_TRUE(p.clipboard.set_png(*c.offered, 1, 1));
        }
        const auto result = actions::load_clipboard_image(p.program);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
        } else {
            EXPECT_TRUE(result) << result.error();
        }
        std::vector<std::string> notes;
        for (const auto& n : p.notifications()) notes.push_back(n.title + ": " + n.body);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(p.shots.current_info().has_value(), c.shot);
    }
}

// A pipe named as an image (the start-up argument, the open dialog) gives the image error at
// once instead of holding the worker until something writes to it.
TEST(OpenImageFile, APipeIsNoImageAndHoldsNobody) {
    TempFolder dir;
    const auto fifo = dir / "bild.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    kelpmoor_test::FakeProgram p;
    auto opened =
        std::async(std::launch::async, [&] { return actions::open_image_file(p.program, fifo); });
    // Only a fault waits this long; then the reader is let go so the test can end.
    if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
        FAIL() << "the read waits on the pipe";
    }
    const auto result = opened.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Datei ist kein lesbares Bild");
    EXPECT_FALSE(p.shots.current_info());
}

}  // namespace
