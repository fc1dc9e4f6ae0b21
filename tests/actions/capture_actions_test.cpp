#include "actions/capture_actions.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "actions/runner.hpp"
#include "fakes/fake_program.hpp"
#include "fakes/png_bytes.hpp"
#include "image/encode.hpp"
#include "windows/kinds.hpp"

namespace {

using namespace kelpmoor_lib;
using kelpmoor_test::TempFolder;
namespace png_bytes = kelpmoor_test::png_bytes;

std::vector<uint8_t> small_png() {
    std::vector<uint8_t> px(3 * 2 * 4, 200);
    threads::InlineBands one_thread;
    return *image::encode_png(*image::RgbaImage::make(3, 2, std::move(px)), one_thread);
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

// Where the desktop keeps its windows to itself but has a capture dialog (GNOME, KDE), the
// window pick and the active window go through that dialog: its picture is delivered as a
// window capture (the display's scale, the settings' roads), a cancelled dialog ends quietly,
// and its error is told. Neither asks the desktop for windows nor opens an overlay.
TEST(WindowDialog, StandsInForTheWindowPickAndTheActiveWindow) {
    const auto picture = image::RgbaImage::make(5, 3, std::vector<uint8_t>(5 * 3 * 4, 90));
    struct Case {
        const char* name;
        std::expected<std::optional<image::SharedImage>, std::string> answer;
        bool shot;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"a picked window",
         std::optional<image::SharedImage>(picture),
         true,
         {"Kopiert: Die Aufnahme liegt in der Zwischenablage."}},
        {"a cancelled dialog", std::optional<image::SharedImage>{}, false, {}},
        {"a failed dialog",
         std::unexpected(std::string("Bildschirmaufnahme: kaputt")),
         false,
         {"Aufnahme fehlgeschlagen: Bildschirmaufnahme: kaputt"}},
    };
    for (const auto action :
         {action::Action::CaptureAnyWindow, action::Action::CaptureActiveWindow})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (action == action::Action::CaptureAnyWindow
                                                    ? ", window pick"
                                                    : ", active window"));
            kelpmoor_test::FakeProgram p;
            p.displays.result =
                std::vector<platform::Display>{{.id = 1,
                                                .name = "L",
                                                .rect = geometry::PhysicalRect{0, 0, 80, 60},
                                                .primary = true,
                                                .scale = 2.0}};
            p.pointer.result = geometry::PhysicalPoint{40, 30};
            p.windows.list = std::unexpected(std::string("keine Fenster"));
            p.windows.active = std::unexpected(std::string("keine Fenster"));
            p.change_settings([](settings::Settings& s) { s.afterCapture = {false, true, false}; });
            platform::fake::FakeWindowDialog dialog;
            dialog.answer = c.answer;
            p.program.window_dialog = &dialog;

            actions::dispatch_action(p.program, action);
            p.runner.run_all();

            EXPECT_EQ(dialog.shown, 1);
            const auto shot = p.shots.current_info();
            ASSERT_EQ(shot.has_value(), c.shot);
            if (shot) {
                EXPECT_EQ(shot->width, 5u);
                EXPECT_EQ(shot->height, 3u);
                EXPECT_EQ(shot->scale, 2.0);
                EXPECT_TRUE(p.clipboard.read_image().has_value()) << "the settings' clipboard road";
            }
            std::vector<std::string> notes;
            for (const auto& n : p.notifications()) notes.push_back(n.title + ": " + n.body);
            EXPECT_EQ(notes, c.notes);
            EXPECT_FALSE(p.host.has_window(windows::window_label(windows::WindowKind::Overlay, 1)));
            EXPECT_TRUE(p.stills.window_grabs.empty());
        }
}

// The repeat takes the remembered logical rectangle from a new still of its display, in that
// display's scale as it is now; with the display gone, from the one under the pointer, clamped
// to it. Before any region it only says so.
TEST(CaptureRepeatArea, TheLastRegionFromTheDisplayAsItIsNow) {
    struct Case {
        const char* name;
        std::optional<actions::LastArea> last;
        double left_scale;
        std::vector<uint32_t> grabs;
        std::optional<std::pair<uint64_t, uint64_t>> size;  // of the shot, in pixels
        std::vector<std::string> notes;
    };
    const std::vector<std::string> copied{"Kopiert: Die Aufnahme liegt in der Zwischenablage."};
    const Case cases[] = {
        {"no region yet",
         std::nullopt,
         1.0,
         {},
         std::nullopt,
         {"Noch kein Bereich: Nimm zuerst einen Bereich auf, dann lässt er sich wiederholen."}},
        {"the same display", actions::LastArea{1, {10, 10, 30, 20}}, 1.0, {1}, {{30, 20}}, copied},
        {"its scale is 2 now",
         actions::LastArea{1, {10, 10, 30, 20}},
         2.0,
         {1},
         {{60, 40}},
         copied},
        // The right display under the pointer is 100 x 50: only what lies on it.
        {"its display is gone",
         actions::LastArea{9, {60, 30, 50, 40}},
         1.0,
         {2},
         {{40, 20}},
         copied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelpmoor_test::FakeProgram p;
        // The left display is 80 x 60 logical pixels at either scale.
        const auto width = static_cast<uint32_t>(80 * c.left_scale);
        const auto height = static_cast<uint32_t>(60 * c.left_scale);
        const auto right = static_cast<int32_t>(width);
        p.displays.result =
            std::vector<platform::Display>{{.id = 1,
                                            .name = "L",
                                            .rect = geometry::PhysicalRect{0, 0, width, height},
                                            .primary = true,
                                            .scale = c.left_scale},
                                           {.id = 2,
                                            .name = "R",
                                            .rect = geometry::PhysicalRect{right, 0, 100, 50},
                                            .primary = false,
                                            .scale = 1.0}};
        p.pointer.result = geometry::PhysicalPoint{right + 50, 25};
        p.change_settings([](settings::Settings& s) { s.afterCapture = {false, true, false}; });
        if (c.last) p.session.set_last_area(*c.last);

        const auto result = actions::capture_repeat_area(p.program);

        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(p.stills.display_grabs, c.grabs);
        const auto shot = p.shots.current_info();
        ASSERT_EQ(shot.has_value(), c.size.has_value());
        if (shot) {
            EXPECT_EQ(std::pair(shot->width, shot->height), *c.size);
            EXPECT_EQ(shot->scale, c.grabs.front() == 1 ? c.left_scale : 1.0);
        }
        std::vector<std::string> notes;
        for (const auto& n : p.notifications()) notes.push_back(n.title + ": " + n.body);
        EXPECT_EQ(notes, c.notes);
    }
}

}  // namespace

// A full-display capture from a worker while the editor and the preview are open, with the
// editor to show the shot: both are hidden and confirmed off the screen before the grab, and
// the editor opens after it. Each of the two costs the worker one trip to the main loop, not
// one (or two) for every step.
TEST(CaptureFullscreen, HidingAndOpeningTheEditorCostOneMainLoopTripEach) {
    kelpmoor_test::FakeProgram p;
    p.displays.result =
        std::vector<platform::Display>{{.id = 11,
                                        .name = "L",
                                        .rect = geometry::PhysicalRect{0, 0, 64, 48},
                                        .primary = true,
                                        .scale = 1.0}};
    p.pointer.result = geometry::PhysicalPoint{10, 10};
    p.change_settings([](settings::Settings& s) { s.afterCapture = {true, false, false}; });
    p.host.add_window("editor", true);
    p.host.add_window("thumbnail", true);
    p.host.main_thread = false;
    bool confirmed_before_grab = false;
    p.stills.after_display_grab = [&](uint32_t) {
        const auto so_far = p.journal.lines();
        confirmed_before_grab = std::find(so_far.begin(), so_far.end(),
                                          "confirm_hidden editor thumbnail") != so_far.end();
    };

    ASSERT_TRUE(actions::capture_fullscreen(p.program));

    EXPECT_EQ(p.host.main_loop_waits(), 2);
    const auto lines = p.journal.lines();
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_TRUE(confirmed_before_grab);
    EXPECT_LT(at("confirm_hidden editor thumbnail"), at("focus editor"));
    EXPECT_TRUE(p.host.window("editor")->focused);
    EXPECT_FALSE(p.host.window("thumbnail")->visible);
}
