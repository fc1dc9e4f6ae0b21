/*
 * Runs actions::finish_capture against a FakeProgram and checks where a finished picture goes:
 * clipboard, current shot, file on disk, editor or preview window, event and notification. A test
 * sets the settings and any failure first, makes the call, then reads the fakes, since the journal
 * holds what happened in order. story() cuts that journal down to the steps a user or a window
 * would notice, and files_in() looks at what was really written to a temporary folder. Further
 * tests cover the preview's placement and the JSON text that describes a shot.
 */
#include "actions/delivery.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/fake_program.hpp"
#include "image/decode.hpp"
#include "shots/shot_info_wire.hpp"

namespace {

using namespace kelpmoor_lib;
using actions::Source;
using kelpmoor_test::TempFolder;

// What the delivery did, in order, across clipboard, windows, events and notifications: the
// editor or preview opened, an event sent, the clipboard written, a notification.
std::vector<std::string> story(kelpmoor_test::FakeProgram& p) {
    std::vector<std::string> out;
    // Journal lines that match no branch are dropped, so a new kind of step stays invisible to the
    // expected logs until it gets a branch here. An editor that opens is counted by its focus
    // line. Its create line counts only when no editor window exists at the time of this call,
    // otherwise one opening would appear twice.
    for (const auto& line : p.journal.lines()) {
        if (line == "clipboard" || line.starts_with("notify "))
            out.push_back(line);
        else if (line == "focus editor")
            out.push_back("editor");
        else if (line == "set_always_on_top editor 1")
            out.push_back("editor on top");
        else if (line == "show thumbnail")
            out.push_back("thumbnail");
        else if (line == "create editor" && !p.host.has_window("editor"))
            out.push_back("editor");  // its creation failed
        else if (line.starts_with("emit "))
            out.push_back(line);
    }
    return out;
}

// One opaque colour throughout, four bytes per pixel. The tests rely on such a picture being saved
// as PNG under the default settings, where noisy_image gives a JPEG.
image::SharedImage flat_image(uint32_t w, uint32_t h) {
    // The cast comes first so that the whole product is computed in size_t and not in 32 bits.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 30;
        px[i + 1] = 90;
        px[i + 2] = 200;
        px[i + 3] = 255;
    }
    return image::RgbaImage::make(w, h, std::move(px));
}

// Every pixel a different colour: the auto format picks JPEG.
image::SharedImage noisy_image(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (uint32_t i = 0; i < w * h; ++i) {
        // Red and green together hold the low 16 bits of i, so colours stay distinct up to 65536
        // pixels; the 64 x 64 picture used below has 4096. Pixel 300, for example, gets red 44,
        // green 1 and blue 52 (2100 modulo 256).
        px[i * 4] = static_cast<uint8_t>(i);
        px[i * 4 + 1] = static_cast<uint8_t>(i >> 8);
        px[i * 4 + 2] = static_cast<uint8_t>(i * 7);
        px[i * 4 + 3] = 255;
    }
    return image::RgbaImage::make(w, h, std::move(px));
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    // With the error code a folder that cannot be opened gives an empty list instead of an
    // exception, so to the callers it looks the same as a folder without files. The order of the
    // entries is unspecified, which is why callers check the count before they use the first one.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        out.push_back(entry.path());
    return out;
}

// The order of the fields matters: the tables fill this by position, so {false, true, true} means
// copy and save without showing.
struct After {
    bool show, copy, save;
};

// What happens after a capture, files going to folder.
void deliver(kelpmoor_test::FakeProgram& p, const After& after, const TempFolder& folder) {
    // The folder is set even when saving is off, so a file written by mistake would land where
    // files_in() looks and fail the count.
    p.change_settings([&](settings::Settings& s) {
        s.afterCapture = {after.show, after.copy, after.save};
        s.saveFolder = folder.path();
    });
}

// One row of the table below: the settings and the kind of capture going in, then the story()
// lines expected in exactly this order and whether one file must exist.
struct Case {
    const char* name;
    After after;
    Source kind;
    settings::AreaOpens opens;
    std::vector<std::string> log;  // "notify Gespeichert" is checked for its path separately
    bool file_written;
};

TEST(FinishCapture, WhatHappensByKindAndSettings) {
    using settings::AreaOpens;
    // The rows vary one thing against their neighbours. The preview setting takes effect for an
    // area but not for a display or a window, and a successful copy or save is announced only when
    // nothing is shown, because the open window already tells the user.
    const std::vector<Case> cases = {
        {"defaults, area",
         {true, false, false},
         Source::Area,
         AreaOpens::Editor,
         {"editor", "emit shot-ready"},
         false},
        {"area into the preview",
         {true, false, false},
         Source::Area,
         AreaOpens::Thumbnail,
         {"thumbnail", "emit shot-ready"},
         false},
        {"fullscreen never opens the preview",
         {true, false, false},
         Source::Display,
         AreaOpens::Thumbnail,
         {"editor", "emit shot-ready"},
         false},
        {"window never opens the preview",
         {true, false, false},
         Source::Window,
         AreaOpens::Thumbnail,
         {"editor", "emit shot-ready"},
         false},
        {"show off: saved, then copied",
         {false, true, true},
         Source::Display,
         AreaOpens::Editor,
         {"clipboard", "notify Gespeichert",
          "notify Kopiert: Die Aufnahme liegt in der Zwischenablage."},
         true},
        {"show on: no notification",
         {true, true, true},
         Source::Area,
         AreaOpens::Editor,
         {"clipboard", "editor", "emit shot-ready"},
         true},
        {"all off: silent", {false, false, false}, Source::Window, AreaOpens::Editor, {}, false},
        {"save only, show off",
         {false, false, true},
         Source::Area,
         AreaOpens::Thumbnail,
         {"notify Gespeichert"},
         true},
        {"existing: never copied or saved, always the editor",
         {false, true, true},
         Source::Existing,
         AreaOpens::Thumbnail,
         {"editor", "emit shot-ready"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        kelpmoor_test::FakeProgram p;
        deliver(p, c.after, folder);
        // Adds to what deliver() has just set; afterCapture and saveFolder must survive this
        // second change.
        p.change_settings([&](settings::Settings& s) { s.areaOpens = c.opens; });

        // The anchor has a width, so a preview can be placed from it without asking for the
        // display under the pointer.
        ASSERT_TRUE(
            actions::finish_capture(p.program, flat_image(6, 4), 1.0, c.kind, {0, 0, 800, 600}));

        const auto saved = files_in(folder.path());
        // This has to stop the test on a mismatch, because the path check below reads the first
        // entry.
        ASSERT_EQ(saved.size(), c.file_written ? 1u : 0u);
        auto log = story(p);
        for (auto& line : log) {
            // The path differs from run to run, so it is compared with the file really found and
            // then cut off, which lets the table hold a fixed text.
            if (line.starts_with("notify Gespeichert: ")) {
                EXPECT_EQ(line, "notify Gespeichert: " + saved.at(0).string());
                line = "notify Gespeichert";
            }
        }
        EXPECT_EQ(log, c.log);
        const bool copied =
            std::holds_alternative<kelpmoor_test::FakeClipboard::Image>(p.clipboard.contents());
        // In the last row copying is switched on but the kind is Existing, so the clipboard must
        // stay without an image.
        EXPECT_EQ(copied, c.after.copy && c.kind != Source::Existing);

        // Whatever else happened, the result is the current shot.
        const auto current = p.shots.current_info();
        // This holds for the silent row too: with show, copy and save all off the shot is still
        // stored.
        ASSERT_TRUE(current);
        EXPECT_EQ(current->width, 6u);
        EXPECT_EQ(current->height, 4u);
    }
}

TEST(FinishCapture, OneEncodingServesClipboardShotAndFile) {
    TempFolder folder;
    kelpmoor_test::FakeProgram p;
    p.change_settings([&](settings::Settings& s) {
        s.afterCapture = {false, true, true};
        s.saveFolder = folder.path();
    });
    ASSERT_TRUE(actions::finish_capture(p.program, flat_image(8, 5), 1.0, Source::Display, {}));

    const auto info = p.shots.current_info();
    ASSERT_TRUE(info);
    // The result is nested, so both the outer value and the bytes inside it are checked before the
    // double dereference below.
    const auto stored = p.shots.png(info->id, p.runner.bands());
    ASSERT_TRUE(stored && *stored);
    // Kept in a local of its own because the reference taken from it on the next line must not
    // outlive it. std::get throws if the clipboard holds something other than an image.
    const auto contents = p.clipboard.contents();
    const auto& copied = std::get<kelpmoor_test::FakeClipboard::Image>(contents);
    EXPECT_EQ(copied.png, **stored);
    EXPECT_EQ(copied.width, 8u);
    EXPECT_EQ(copied.height, 5u);
    const auto saved = files_in(folder.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].extension(), ".png");
    const auto file = kelpmoor_test::read_text(saved[0]);
    // The file is read as chars; converting each to uint8_t keeps its bit pattern, so bytes above
    // 127 compare correctly with the stored PNG.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), **stored);
}

// A large capture's encoding (and its resize when downscaled for the file) runs its bands on
// the runner the program was given, whichever steps the settings ask for.
TEST(FinishCapture, LargeCapturesRunTheirBandsOnTheProgramsRunner) {
    // band_jobs is the number of jobs expected on the runner for the whole delivery. Saving
    // unscaled adds none, because the file takes the bytes already encoded for the shot;
    // downscaling adds the resize and a second encoding, which makes 1 + 1 + 1 = 3.
    const struct {
        const char* name;
        After after;
        bool downscale;
        std::size_t band_jobs;
    } cases[] = {
        {"copy: one encoding for clipboard and shot", {false, true, false}, false, 1},
        {"show", {true, false, false}, false, 1},
        {"save as it is: the shot's bytes", {false, false, true}, false, 1},
        {"save downscaled: the shot's PNG, the resize, the file's PNG",
         {false, false, true},
         true,
         3},
    };
    // Big enough for the work to be split into bands. It is const and shared by the rows, each of
    // which gets a fresh program and so a count starting from zero.
    const auto large = flat_image(2048, 1200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        kelpmoor_test::FakeProgram p;
        deliver(p, c.after, folder);
        p.change_settings([&](settings::Settings& s) {
            // The format is pinned so that the count does not depend on what the automatic choice
            // would do with this picture.
            s.saveFormat = settings::SaveFormat::Png;
            s.downscaleOnSave = c.downscale;
        });
        // The scale of 2.0 gives the downscale row something to reduce.
        ASSERT_TRUE(actions::finish_capture(p.program, large, 2.0, Source::Display, {}));
        EXPECT_EQ(p.runner.band_jobs(), c.band_jobs);
    }
}

TEST(FinishCapture, SaveRulesStillApply) {
    {
        SCOPED_TRACE("auto format picks JPEG for a photo-like image");
        TempFolder folder;
        kelpmoor_test::FakeProgram p;
        p.change_settings([&](settings::Settings& s) {
            s.afterCapture = {false, false, true};
            s.saveFolder = folder.path();
        });
        // No save format is set here, so the default one makes the choice.
        ASSERT_TRUE(actions::finish_capture(p.program, noisy_image(64, 64), 1.0, Source::Area, {}));
        const auto saved = files_in(folder.path());
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].extension(), ".jpg");
    }
    {
        SCOPED_TRACE("downscale halves a 2x capture in the file, not in the shot");
        TempFolder folder;
        kelpmoor_test::FakeProgram p;
        p.change_settings([&](settings::Settings& s) {
            s.afterCapture = {false, false, true};
            s.saveFolder = folder.path();
            s.downscaleOnSave = true;
        });
        ASSERT_TRUE(actions::finish_capture(p.program, flat_image(20, 10), 2.0, Source::Area, {}));
        const auto saved = files_in(folder.path());
        ASSERT_EQ(saved.size(), 1u);
        const auto file = kelpmoor_test::read_text(saved[0]);
        // The file is decoded again because its pixel size is the only proof of the resize: 20 x
        // 10 at scale 2.0 becomes 10 x 5 on disk, while the current shot keeps 20 pixels and its
        // scale.
        auto decoded = image::decode_image(
            std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->image->width(), 10u);
        EXPECT_EQ(decoded->image->height(), 5u);
        EXPECT_EQ(p.shots.current_info()->width, 20u);
        EXPECT_EQ(p.shots.current_info()->scale, 2.0);
    }
}

// A save that fails (a full disk, a file in the folder's place) throws nothing away: the shot
// is stored, shown and, when copied, "Kopiert" tells of the copy; then the failure is returned.
// A window that does not open as well is told after the save's failure.
TEST(FinishCapture, FailedSaveStillDeliversEverythingElse) {
    const std::string kopiert = "notify Kopiert: Die Aufnahme liegt in der Zwischenablage.";
    struct SaveCase {
        const char* name;
        bool show;
        bool clipboard_fails;
        bool window_fails;
        std::vector<std::string> story;
    };
    // Unlike after a successful save, the copy is announced here even when the editor is shown.
    // The notice is missing only where the clipboard itself failed, and no event is sent when the
    // editor could not be created.
    const SaveCase cases[] = {
        {"copied, shown", true, false, false, {"clipboard", "editor", "emit shot-ready", kopiert}},
        {"copied, not shown", false, false, false, {"clipboard", kopiert}},
        {"not copied, shown", true, true, false, {"clipboard", "editor", "emit shot-ready"}},
        {"copied, the editor does not open", true, false, true, {"clipboard", "editor", kopiert}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // A plain file where the folder should be makes the save fail the same way for any user,
        // root included, which removed write permission would not.
        kelpmoor_test::write_text(folder / "not-a-folder", "x");
        kelpmoor_test::FakeProgram p;
        if (c.clipboard_fails) p.clipboard.fail_with("the clipboard could not be taken over");
        if (c.window_fails) p.host.fail("create", "window editor could not be created");
        p.change_settings([&](settings::Settings& s) {
            s.afterCapture = {c.show, true, true};
            s.saveFolder = folder / "not-a-folder";
        });

        const auto result =
            actions::finish_capture(p.program, flat_image(4, 4), 1.0, Source::Area, {});
        ASSERT_FALSE(result);
        // The folder is named, so the user knows which setting to change.
        std::string expected =
            "Speichern fehlgeschlagen: " + (folder / "not-a-folder").string() + ": Not a directory";
        // Both failures come back in one text, the save's first and the window's on a line of its
        // own.
        if (c.window_fails) expected += "\nwindow editor could not be created";
        EXPECT_EQ(result.error(), expected);
        EXPECT_EQ(story(p), c.story);
        EXPECT_TRUE(p.shots.current_info());
    }
}

TEST(FinishCapture, FailedCopyIsLoggedAndNeverAnnouncedAsCopied) {
    TempFolder folder;
    kelpmoor_test::FakeProgram p;
    p.clipboard.fail_with("the clipboard could not be taken over");
    p.change_settings([&](settings::Settings& s) {
        s.afterCapture = {false, true, true};  // show off, copy and save on
        s.saveFolder = folder.path();
    });

    // A failed copy does not turn the result into an error, unlike a failed save or window.
    const auto result = actions::finish_capture(p.program, flat_image(4, 4), 1.0, Source::Area, {});
    ASSERT_TRUE(result) << result.error();  // the save still happened
    const auto log = story(p);
    // Exactly two lines also rules out a "Kopiert" notice. The "clipboard" line stands for the
    // attempt, as the journal records it even when the write fails.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "clipboard");
    EXPECT_TRUE(log[1].starts_with("notify Gespeichert: ")) << log[1];
    EXPECT_TRUE(p.shots.current_info());
}

TEST(FinishCapture, WindowOrEventFailureIsReturnedAfterTheShotBecameCurrent) {
    struct FailCase {
        const char* operation;
        std::vector<std::string> story;
    };
    // The name given to fail() picks the window operation that breaks. The emit row still lists
    // its event, since the journal notes the attempt before the failure is returned.
    const FailCase cases[] = {
        {"create", {"editor"}},  // no event after a failed open
        {"emit", {"editor", "emit shot-ready"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        kelpmoor_test::FakeProgram p;
        p.host.fail(c.operation, "the main loop has ended");
        // An Existing picture is neither copied nor saved, so the window and the event are the
        // only steps left that can fail.
        const auto result =
            actions::finish_capture(p.program, flat_image(3, 3), 1.0, Source::Existing, {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "the main loop has ended");
        EXPECT_TRUE(p.shots.current_info());
        EXPECT_EQ(story(p), c.story);
    }
}

TEST(FinishCapture, PreviewPlacementAndShotReadyPayload) {
    // The preview is 260 wide and min(260 / aspect, 320) + 40 high, 20 inside the anchor's
    // bottom-right corner.
    const auto placed = [](const kelpmoor_test::FakeProgram& p) {
        // Without a preview window this gives zeros, so the comparison fails with readable values
        // instead of reading a window that is not there.
        const auto w = p.host.window("thumbnail");
        return w ? std::pair(w->position, w->size)
                 : std::pair<std::pair<int, int>, std::pair<int, int>>{};
    };
    kelpmoor_test::FakeProgram s;
    s.change_settings([](settings::Settings& v) { v.areaOpens = settings::AreaOpens::Thumbnail; });
    // The pointer stands on the second of two displays.
    s.displays.result =
        std::vector<platform::Display>{{.id = 1,
                                        .name = "A",
                                        .rect = geometry::PhysicalRect{0, 0, 1920, 1080},
                                        .primary = true,
                                        .scale = 1.0},
                                       {.id = 2,
                                        .name = "B",
                                        .rect = geometry::PhysicalRect{1920, 0, 1280, 1024},
                                        .primary = false,
                                        .scale = 1.0}};
    // x = 2000 lies on display B, which spans 1920 to 3199.
    s.pointer.result = geometry::PhysicalPoint{2000, 100};
    // An anchor without width: the display under the pointer. Aspect 1.5: 260 x 213.33.
    ASSERT_TRUE(actions::finish_capture(s.program, flat_image(300, 200), 1.5, Source::Area,
                                        {0, 0, 0, 500}));
    // The height is 260 / 1.5 + 40 = 213.33, cut to 213. That puts the corner at x = 2920 and y =
    // 791, measured from B's own origin and not from the primary display.
    EXPECT_EQ(placed(s),
              (std::pair(std::pair(1920 + 1280 - 260 - 20, 1024 - 213 - 20), std::pair(260, 213))));
    const auto events = s.host.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "shot-ready");
    // The id is 1 because this is the first shot of a fresh program, and the width and height are
    // the picture's pixels, not divided by the scale.
    EXPECT_EQ(events[0].payload, R"({"id":1,"width":300,"height":200,"scale":1.5})");

    // A given anchor is used as it is; alwaysOnTop reaches the editor.
    kelpmoor_test::FakeProgram t;
    t.change_settings([](settings::Settings& v) { v.areaOpens = settings::AreaOpens::Thumbnail; });
    ASSERT_TRUE(actions::finish_capture(t.program, flat_image(2, 2), 1.0, Source::Area,
                                        {100, 50, 800, 600}));
    // A square picture gives min(260, 320) + 40 = 300, so the position is 620, 330. The anchor's
    // own offset of 100, 50 must be included.
    EXPECT_EQ(placed(t), (std::pair(std::pair(100 + 800 - 260 - 20, 50 + 600 - 300 - 20),
                                    std::pair(260, 300))));
    kelpmoor_test::FakeProgram u;
    u.change_settings([](settings::Settings& v) { v.alwaysOnTop = true; });
    ASSERT_TRUE(actions::finish_capture(u.program, flat_image(2, 2), 1.0, Source::Window, {}));
    // Being first in the story, the editor is put on top before it is focused and before the event
    // goes out.
    EXPECT_EQ(story(u).front(), "editor on top");
}

TEST(ShotInfoJson, WireFormOfWholeScales) {
    using kelpmoor_lib::shots::shot_info_json;
    using kelpmoor_lib::shots::ShotInfo;
    // A whole scale keeps its ".0"; a serializer that shortens it to 1 would change the text.
    EXPECT_EQ(shot_info_json(ShotInfo{7, 1920, 1080, 1.0}),
              R"({"id":7,"width":1920,"height":1080,"scale":1.0})");
    // The id is the largest 32-bit unsigned value, which a signed 32-bit conversion would print as
    // -1.
    EXPECT_EQ(shot_info_json(ShotInfo{4294967295u, 1, 1, 2.0}),
              R"({"id":4294967295,"width":1,"height":1,"scale":2.0})");
}

}  // namespace
