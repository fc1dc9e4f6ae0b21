#include "actions/delivery.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/fake_clipboard.hpp"
#include "fakes/temp_folder.hpp"
#include "image/decode.hpp"
#include "shots/shot_info_wire.hpp"

namespace {

using namespace kelpmoor_lib;
using actions::CaptureKind;
using kelpmoor_test::TempFolder;

// Everything the delivery does, in one ordered list, so tests see the order across services.
class FakeServices final : public actions::DeliveryServices {
  public:
    settings::Settings current;
    shots::Shots store;
    kelpmoor_test::FakeClipboard board;
    std::vector<std::string> log;
    std::vector<std::string> payloads;
    std::optional<geometry::LogicalRect> thumbnail_anchor;
    double thumbnail_aspect = 0;
    std::optional<std::string> window_error;

    settings::Settings settings() override { return current; }
    shots::Shots& shot_store() override { return store; }
    clipboard::Clipboard& clipboard() override {
        log.push_back("clipboard");
        return board;
    }
    void notify(std::string title, std::string body) override {
        log.push_back("notify " + title + ": " + body);
    }
    geometry::LogicalRect pointer_display() override { return {1920, 0, 1280, 1024}; }
    std::expected<void, std::string> open_thumbnail(const geometry::LogicalRect& anchor,
                                                    double aspect) override {
        log.push_back("thumbnail");
        thumbnail_anchor = anchor;
        thumbnail_aspect = aspect;
        if (window_error) return std::unexpected(*window_error);
        return {};
    }
    std::expected<void, std::string> open_editor(bool always_on_top) override {
        log.push_back(always_on_top ? "editor on top" : "editor");
        if (window_error) return std::unexpected(*window_error);
        return {};
    }
    void emit_to(std::string_view label, std::string_view event, std::string payload) override {
        log.push_back("emit " + std::string(label) + " " + std::string(event));
        payloads.push_back(std::move(payload));
    }
};

image::SharedImage flat_image(uint32_t w, uint32_t h) {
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
        px[i * 4] = static_cast<uint8_t>(i);
        px[i * 4 + 1] = static_cast<uint8_t>(i >> 8);
        px[i * 4 + 2] = static_cast<uint8_t>(i * 7);
        px[i * 4 + 3] = 255;
    }
    return image::RgbaImage::make(w, h, std::move(px));
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        out.push_back(entry.path());
    return out;
}

struct After {
    bool show, copy, save;
};

struct Case {
    const char* name;
    After after;
    CaptureKind kind;
    settings::AreaOpens opens;
    std::vector<std::string> log;  // "notify Gespeichert" is checked for its path separately
    bool file_written;
};

TEST(FinishCapture, WhatHappensByKindAndSettings) {
    using settings::AreaOpens;
    const std::vector<Case> cases = {
        {"defaults, area",
         {true, false, false},
         CaptureKind::Area,
         AreaOpens::Editor,
         {"editor", "emit editor shot-ready"},
         false},
        {"area into the preview",
         {true, false, false},
         CaptureKind::Area,
         AreaOpens::Thumbnail,
         {"thumbnail", "emit thumbnail shot-ready"},
         false},
        {"fullscreen never opens the preview",
         {true, false, false},
         CaptureKind::Fullscreen,
         AreaOpens::Thumbnail,
         {"editor", "emit editor shot-ready"},
         false},
        {"window never opens the preview",
         {true, false, false},
         CaptureKind::Window,
         AreaOpens::Thumbnail,
         {"editor", "emit editor shot-ready"},
         false},
        {"show off: saved, then copied",
         {false, true, true},
         CaptureKind::Fullscreen,
         AreaOpens::Editor,
         {"clipboard", "notify Gespeichert",
          "notify Kopiert: Die Aufnahme liegt in der Zwischenablage."},
         true},
        {"show on: no notification",
         {true, true, true},
         CaptureKind::Area,
         AreaOpens::Editor,
         {"clipboard", "editor", "emit editor shot-ready"},
         true},
        {"all off: silent",
         {false, false, false},
         CaptureKind::Window,
         AreaOpens::Editor,
         {},
         false},
        {"save only, show off",
         {false, false, true},
         CaptureKind::Area,
         AreaOpens::Thumbnail,
         {"notify Gespeichert"},
         true},
        {"existing: never copied or saved, always the editor",
         {false, true, true},
         CaptureKind::Existing,
         AreaOpens::Thumbnail,
         {"editor", "emit editor shot-ready"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FakeServices s;
        s.current.afterCapture = {c.after.show, c.after.copy, c.after.save};
        s.current.areaOpens = c.opens;
        s.current.saveFolder = folder.path();

        ASSERT_TRUE(actions::finish_capture(s, flat_image(6, 4), 1.0, c.kind, {0, 0, 800, 600}));

        const auto saved = files_in(folder.path());
        ASSERT_EQ(saved.size(), c.file_written ? 1u : 0u);
        auto log = s.log;
        for (auto& line : log) {
            if (line.starts_with("notify Gespeichert: ")) {
                EXPECT_EQ(line, "notify Gespeichert: " + saved.at(0).string());
                line = "notify Gespeichert";
            }
        }
        EXPECT_EQ(log, c.log);
        const bool copied =
            std::holds_alternative<kelpmoor_test::FakeClipboard::Image>(s.board.contents());
        EXPECT_EQ(copied, c.after.copy && c.kind != CaptureKind::Existing);

        // Whatever else happened, the result is the current shot.
        const auto current = s.store.current_info();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->width, 6u);
        EXPECT_EQ(current->height, 4u);
    }
}

TEST(FinishCapture, OneEncodingServesClipboardShotAndFile) {
    TempFolder folder;
    FakeServices s;
    s.current.afterCapture = {false, true, true};
    s.current.saveFolder = folder.path();
    ASSERT_TRUE(actions::finish_capture(s, flat_image(8, 5), 1.0, CaptureKind::Fullscreen, {}));

    const auto info = s.store.current_info();
    ASSERT_TRUE(info);
    const auto stored = s.store.png(info->id);
    ASSERT_TRUE(stored);
    const auto contents = s.board.contents();
    const auto& copied = std::get<kelpmoor_test::FakeClipboard::Image>(contents);
    EXPECT_EQ(copied.png, *stored);
    EXPECT_EQ(copied.width, 8u);
    EXPECT_EQ(copied.height, 5u);
    const auto saved = files_in(folder.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].extension(), ".png");
    const auto file = kelpmoor_test::read_text(saved[0]);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), *stored);
}

TEST(FinishCapture, SaveRulesStillApply) {
    {
        SCOPED_TRACE("auto format picks JPEG for a photo-like image");
        TempFolder folder;
        FakeServices s;
        s.current.afterCapture = {false, false, true};
        s.current.saveFolder = folder.path();
        ASSERT_TRUE(actions::finish_capture(s, noisy_image(64, 64), 1.0, CaptureKind::Area, {}));
        const auto saved = files_in(folder.path());
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].extension(), ".jpg");
    }
    {
        SCOPED_TRACE("downscale halves a 2x capture in the file, not in the shot");
        TempFolder folder;
        FakeServices s;
        s.current.afterCapture = {false, false, true};
        s.current.saveFolder = folder.path();
        s.current.downscaleOnSave = true;
        ASSERT_TRUE(actions::finish_capture(s, flat_image(20, 10), 2.0, CaptureKind::Area, {}));
        const auto saved = files_in(folder.path());
        ASSERT_EQ(saved.size(), 1u);
        const auto file = kelpmoor_test::read_text(saved[0]);
        auto decoded = image::decode_image(
            std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->image->width(), 10u);
        EXPECT_EQ(decoded->image->height(), 5u);
        EXPECT_EQ(s.store.current_info()->width, 20u);
        EXPECT_EQ(s.store.current_info()->scale, 2.0);
    }
}

TEST(FinishCapture, FailedSaveStoresNothingButKeepsTheCopy) {
    TempFolder folder;
    kelpmoor_test::write_text(folder / "not-a-folder", "x");
    FakeServices s;
    s.current.afterCapture = {true, true, true};
    s.current.saveFolder = folder / "not-a-folder";

    const auto result = actions::finish_capture(s, flat_image(4, 4), 1.0, CaptureKind::Area, {});
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Speichern fehlgeschlagen: ")) << result.error();
    EXPECT_FALSE(s.store.current_info());
    EXPECT_FALSE(s.store.info(1));
    EXPECT_EQ(s.log, std::vector<std::string>{"clipboard"});  // no window, no notification
    EXPECT_TRUE(std::holds_alternative<kelpmoor_test::FakeClipboard::Image>(s.board.contents()));
}

TEST(FinishCapture, FailedCopyIsLoggedAndNeverAnnouncedAsCopied) {
    TempFolder folder;
    FakeServices s;
    s.board.fail_with("the clipboard could not be taken over");
    s.current.afterCapture = {false, true, true};  // show off, copy and save on
    s.current.saveFolder = folder.path();

    const auto result = actions::finish_capture(s, flat_image(4, 4), 1.0, CaptureKind::Area, {});
    ASSERT_TRUE(result) << result.error();  // the save still happened
    ASSERT_EQ(s.log.size(), 2u);
    EXPECT_EQ(s.log[0], "clipboard");
    EXPECT_TRUE(s.log[1].starts_with("notify Gespeichert: ")) << s.log[1];
    EXPECT_TRUE(s.store.current_info());
}

TEST(FinishCapture, WindowFailureIsReturnedAfterTheShotBecameCurrent) {
    FakeServices s;
    s.window_error = "window editor could not be created";
    const auto result =
        actions::finish_capture(s, flat_image(3, 3), 1.0, CaptureKind::Existing, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "window editor could not be created");
    EXPECT_TRUE(s.store.current_info());
    EXPECT_EQ(s.log, std::vector<std::string>{"editor"});  // no event after a failed open
}

TEST(FinishCapture, PreviewPlacementAndShotReadyPayload) {
    FakeServices s;
    s.current.areaOpens = settings::AreaOpens::Thumbnail;
    // An anchor without width: the display under the pointer.
    ASSERT_TRUE(
        actions::finish_capture(s, flat_image(300, 200), 1.5, CaptureKind::Area, {0, 0, 0, 500}));
    ASSERT_TRUE(s.thumbnail_anchor);
    EXPECT_EQ(*s.thumbnail_anchor, (geometry::LogicalRect{1920, 0, 1280, 1024}));
    EXPECT_DOUBLE_EQ(s.thumbnail_aspect, 1.5);
    ASSERT_EQ(s.payloads.size(), 1u);
    EXPECT_EQ(s.payloads[0], R"({"id":1,"width":300,"height":200,"scale":1.5})");

    // A given anchor is used as it is; alwaysOnTop reaches the editor.
    FakeServices t;
    t.current.areaOpens = settings::AreaOpens::Thumbnail;
    ASSERT_TRUE(
        actions::finish_capture(t, flat_image(2, 2), 1.0, CaptureKind::Area, {100, 50, 800, 600}));
    EXPECT_EQ(*t.thumbnail_anchor, (geometry::LogicalRect{100, 50, 800, 600}));
    FakeServices u;
    u.current.alwaysOnTop = true;
    ASSERT_TRUE(actions::finish_capture(u, flat_image(2, 2), 1.0, CaptureKind::Window, {}));
    EXPECT_EQ(u.log.front(), "editor on top");
}

TEST(ShotInfoJson, WireFormOfWholeScales) {
    using kelpmoor_lib::shots::shot_info_json;
    using kelpmoor_lib::shots::ShotInfo;
    EXPECT_EQ(shot_info_json(ShotInfo{7, 1920, 1080, 1.0}),
              R"({"id":7,"width":1920,"height":1080,"scale":1.0})");
    EXPECT_EQ(shot_info_json(ShotInfo{4294967295u, 1, 1, 2.0}),
              R"({"id":4294967295,"width":1,"height":1,"scale":2.0})");
}

}  // namespace
