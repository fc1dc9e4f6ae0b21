// A region dragged in the overlay, handed on as its request says: delivered, recognised,
// pasted or prepared for recording, over the program record made of fakes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/capture_actions.hpp"
#include "actions/recognition.hpp"
#include "fakes/fake_program.hpp"
#include "image/decode.hpp"
#include "ocr/ocr_fixtures.hpp"

namespace {

using namespace kelpmoor_lib;
using actions::CaptureRequest;
using actions::Next;
using actions::Source;
using kelpmoor_test::FakeProgram;
using Rect = geometry::LogicalRect;

// Pixel (x, y) carries x in red and y in green, so a crop tells where it came from.
image::SharedImage coordinate_image(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 0;
            p[3] = 255;
        }
    return image::RgbaImage::make(w, h, std::move(px));
}

// A frozen display at x = 1920 (by default 200 x 100 logical pixels), stored as a shot.
actions::OverlayDisplay frozen_display(FakeProgram& p, image::SharedImage image = nullptr,
                                       double scale = 1.0) {
    if (!image) image = coordinate_image(200, 100);
    const auto id = p.shots.insert(image, scale, {1, 2, 3}, "image/png").id;
    return {"overlay-7", {1920, 0, image->width() / scale, image->height() / scale}, scale, 7, id};
}

// The image the delivery made current (the region's crop).
image::SharedImage current_image(FakeProgram& p) {
    const auto info = p.shots.current_info();
    if (!info) return nullptr;
    return p.shots.image(info->id)->first;
}

image::SharedImage clipboard_image(FakeProgram& p) {
    const auto contents = p.clipboard.contents();
    const auto* png = std::get_if<kelpmoor_test::FakeClipboard::Image>(&contents);
    if (!png) return nullptr;
    auto decoded = image::decode_image(png->png);
    return decoded ? decoded->image : nullptr;
}

void expect_crop(const image::SharedImage& crop, uint32_t w, uint32_t h, uint8_t x, uint8_t y) {
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->width(), w);
    EXPECT_EQ(crop->height(), h);
    EXPECT_EQ(crop->pixels()[0], x);  // x of the first pixel
    EXPECT_EQ(crop->pixels()[1], y);  // its y
}

TEST(AreaSelection, EachRequestHandsTheCropOnItsWay) {
    const Rect rect{10, 20, 30, 40};
    for (auto source : {Source::Area, Source::Window}) {
        SCOPED_TRACE(static_cast<int>(source));
        FakeProgram p;
        const auto entry = frozen_display(p);
        ASSERT_TRUE(actions::deliver_region(p.program, {source, Next::Deliver}, entry, rect));
        expect_crop(current_image(p), 30, 40, 10, 20);
        EXPECT_EQ(p.session.last_area(), (actions::LastArea{7, rect}));
        EXPECT_TRUE(p.host.has_window("editor"));
    }
    {
        SCOPED_TRACE("paste into T3 Code: the crop on the clipboard, no such window listed");
        FakeProgram p;
        const auto entry = frozen_display(p);
        ASSERT_TRUE(
            actions::deliver_region(p.program, {Source::Area, Next::PasteIntoT3}, entry, rect));
        expect_crop(clipboard_image(p), 30, 40, 10, 20);
        EXPECT_FALSE(p.session.last_area());
        EXPECT_FALSE(p.shots.current_info());
        ASSERT_EQ(p.notifications().size(), 1u);
        EXPECT_EQ(p.notifications()[0].title, "T3-Code-Fenster nicht gefunden");
    }
    {
        SCOPED_TRACE("recognition: the crop's grey bands go to the engine");
        FakeProgram p;
        p.text_engine.lines = {"Hallo"};
        p.text_engine.error.reset();
        // A dark bar on white inside the region, so that the engine is asked.
        std::vector<uint8_t> px(200 * 100 * 4, 255);
        for (std::size_t y = 30; y < 40; ++y)
            for (std::size_t x = 15; x < 35; ++x)
                for (std::size_t c = 0; c < 3; ++c) px[(y * 200 + x) * 4 + c] = 0;
        const auto entry = frozen_display(p, image::RgbaImage::make(200, 100, std::move(px)));
        ASSERT_TRUE(
            actions::deliver_region(p.program, {Source::Area, Next::Recognise}, entry, rect));
        EXPECT_EQ(p.text_engine.calls, 1);
        ASSERT_FALSE(p.text_engine.seen.empty());
        EXPECT_EQ(p.text_engine.seen[0].width % 30, 0u);  // the crop's width, perhaps doubled
        EXPECT_FALSE(p.session.last_area());
        EXPECT_EQ(std::get<std::string>(p.clipboard.contents()), "Hallo");
    }
}

TEST(AreaSelection, RecordGetsTheDisplayAndThePartOfTheRectOnIt) {
    FakeProgram p;
    const auto entry = frozen_display(p);
    // Dragged past the display's left and bottom edges (it is 200 x 100).
    const Rect rect{-5, 10, 50, 120};
    ASSERT_TRUE(actions::deliver_region(p.program, {Source::Area, Next::Record}, entry, rect));
    const auto prepared = p.session.recording_slot().with([](recording::SlotValue& v) {
        auto* pr = std::get_if<recording::Prepared>(&v);
        return pr ? std::optional(*pr) : std::nullopt;
    });
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->display_id, 7u);
    EXPECT_EQ(prepared->area, (Rect{0, 10, 45, 90}));
    // The frame around the region on the desktop, clipped to the display (frame x = 1920).
    const auto frame = p.host.window("recording-frame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->position, std::pair(1920, 6));
    EXPECT_TRUE(p.host.has_window("recording-bar"));
    EXPECT_FALSE(p.shots.current_info());
}

TEST(AreaSelection, ARegionBesideTheDisplayKeepsItsVisiblePartAtItsPlace) {
    struct Case {
        Rect rect;
        double scale;
        uint32_t x, w;  // first pixel's x and the crop's width
    };
    const Case cases[] = {
        {{-50, 0, 200, 10}, 1.0, 0, 150},  // not 0-200 shifted to the edge
        {{150, 0, 80, 10}, 1.0, 150, 50},  // past the right edge
        {{-25, 0, 100, 10}, 2.0, 0, 150},  // the same in device pixels at scale 2
    };
    for (const auto& c : cases) {
        FakeProgram p;
        const auto entry = frozen_display(p,
                                          coordinate_image(static_cast<uint32_t>(200 * c.scale),
                                                           static_cast<uint32_t>(100 * c.scale)),
                                          c.scale);
        ASSERT_TRUE(actions::deliver_region(p.program, {}, entry, c.rect));
        const auto crop = current_image(p);
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->pixels()[0], c.x);
        EXPECT_EQ(crop->width(), c.w);
        // The remembered region is the one the user drew.
        EXPECT_EQ(p.session.last_area()->rect, c.rect);
    }
}

TEST(AreaSelection, SmallRegionsAndMissingShots) {
    FakeProgram p;
    const auto entry = frozen_display(p);
    EXPECT_TRUE(actions::deliver_region(p.program, {}, entry, {1, 1, 0.5, 9}));
    EXPECT_TRUE(actions::deliver_region(p.program, {}, entry, {1, 1, 9, 0.9}));
    EXPECT_TRUE(p.journal.lines().empty());
    EXPECT_FALSE(p.shots.current_info());

    auto gone_entry = entry;
    gone_entry.shot_id = 999;
    auto gone = actions::deliver_region(p.program, {}, gone_entry, {1, 1, 5, 5});
    EXPECT_EQ(gone.error(), "Eingefrorenes Bild fehlt");

    auto outside = actions::deliver_region(p.program, {}, entry, {500, 500, 5, 5});
    ASSERT_FALSE(outside);
    EXPECT_TRUE(p.journal.lines().empty());
    EXPECT_FALSE(p.session.last_area());
}

TEST(AreaSelection, TheNotificationExcerptKeepsWhole120ScalarValues) {
    const std::string a120(120, 'a');
    const std::string a119(119, 'a');
    const std::string umlauts120 = [] {
        std::string s;
        for (int i = 0; i < 120; ++i) s += "ä";
        return s;
    }();
    const std::pair<std::string, std::string> cases[] = {
        {a120, a120},
        // A two-byte "ü" as the 120th scalar value is kept whole; the 121st is cut.
        {a119 + "ü", a119 + "ü"},
        {a119 + "üb", a119 + "ü…"},
        {a120 + "ü", a120 + "…"},
        {a120 + "b", a120 + "…"},
        {umlauts120 + "ö", umlauts120 + "…"},
        {umlauts120, umlauts120},
    };
    for (const auto& [text, excerpt] : cases)
        EXPECT_EQ(actions::recognition_excerpt(text), excerpt) << text;
}

TEST(AreaSelection, RecognitionTellsWhatTheRegionHeld) {
    const auto text_image = [] {
        std::vector<uint8_t> px(200 * 100 * 4, 255);
        for (std::size_t y = 10; y < 18; ++y)
            for (std::size_t x = 5; x < 35; ++x)
                for (std::size_t c = 0; c < 3; ++c) px[(y * 200 + x) * 4 + c] = 0;
        return image::RgbaImage::make(200, 100, std::move(px));
    };
    const std::string long_text(130, 'a');
    struct Case {
        const char* name;
        image::SharedImage image;
        std::string title, body;
    };
    const Case cases[] = {
        {"text", text_image(), "Text kopiert", std::string(120, 'a') + "…"},
        {"code", kelpmoor_test::render_qr("trotzdem", 4, false), "QR-Code kopiert", "trotzdem"},
        {"nothing", kelpmoor_test::solid(200, 100, 0xffffff), "Kein Text erkannt",
         "Im gewählten Bereich wurde kein Text gefunden."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProgram p;
        p.text_engine.lines = {long_text};
        p.text_engine.error.reset();
        const auto entry = frozen_display(p, c.image);
        const Rect whole{0, 0, double(c.image->width()), double(c.image->height())};
        ASSERT_TRUE(
            actions::deliver_region(p.program, {Source::Area, Next::Recognise}, entry, whole));
        ASSERT_EQ(p.notifications().size(), 1u);
        EXPECT_EQ(p.notifications()[0].title, c.title);
        EXPECT_EQ(p.notifications()[0].body, c.body);
    }

    FakeProgram failing;  // the fake engine fails unless lines are set
    const auto entry = frozen_display(failing, text_image());
    auto result = actions::deliver_region(failing.program, {Source::Area, Next::Recognise}, entry,
                                          {0, 0, 60, 30});
    EXPECT_EQ(result.error(), "Texterkennung fehlgeschlagen: no text engine in this test");
    EXPECT_TRUE(failing.notifications().empty());
}

// Recognised text the clipboard refused: the region fails with the clipboard's text and no
// "Text kopiert" or "QR-Code kopiert" follows; found nothing writes nothing and is told.
TEST(AreaSelection, AFailedClipboardWriteIsNoCopy) {
    // A dark bar on white: content the engine is asked about.
    std::vector<uint8_t> px(40 * 30 * 4, 255);
    for (std::size_t y = 10; y < 18; ++y)
        for (std::size_t x = 5; x < 35; ++x)
            for (std::size_t c = 0; c < 3; ++c) px[(y * 40 + x) * 4 + c] = 0;
    const auto lined = image::RgbaImage::make(40, 30, std::move(px));
    const auto blank = image::RgbaImage::make(40, 30, std::vector<uint8_t>(40 * 30 * 4, 255));
    for (const auto& [image, error] :
         {std::pair{lined, std::string("Zwischenablage: the clipboard could not be taken over")},
          std::pair{blank, std::string()}}) {
        FakeProgram p;
        p.text_engine.lines = {"Hallo"};
        p.text_engine.error.reset();
        p.clipboard.fail_with("the clipboard could not be taken over");
        const auto entry = frozen_display(p, image);
        auto result = actions::deliver_region(p.program, {Source::Area, Next::Recognise}, entry,
                                              {0, 0, 40, 30});
        if (error.empty()) {
            ASSERT_TRUE(result);
            ASSERT_EQ(p.notifications().size(), 1u);
            EXPECT_EQ(p.notifications()[0].title, "Kein Text erkannt");
            EXPECT_EQ(p.clipboard.writes(), 0);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), error);
            EXPECT_TRUE(p.notifications().empty());
        }
    }
}

}  // namespace
