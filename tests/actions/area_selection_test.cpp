#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/area_entry_points.hpp"
#include "actions/capture_actions.hpp"
#include "fakes/fake_clipboard.hpp"
#include "fakes/fake_text_engine.hpp"

namespace {

using namespace kelpmoor_lib;
using actions::OverlayMode;
using actions::Recognition;
using actions::RecognitionKind;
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

// Records which entry point got what; each answers as the test sets it.
class FakeArea final : public actions::AreaServices {
  public:
    image::SharedImage frozen = coordinate_image(200, 100);
    double scale = 1.0;
    bool shot_gone = false;
    std::expected<Recognition, std::string> recognition = Recognition{};
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> notes;
    image::SharedImage crop;
    std::optional<actions::LastArea> last;
    uint32_t record_display = 0;
    Rect record_frame, record_rect;

    std::optional<std::pair<image::SharedImage, double>> frozen_image(uint32_t) override {
        if (shot_gone) return std::nullopt;
        return std::pair{frozen, scale};
    }
    void set_last_area(const actions::LastArea& area) override {
        calls.push_back("last");
        last = area;
    }
    actions::CaptureResult finish_area(const image::SharedImage& c, double, const Rect&) override {
        calls.push_back("finish");
        crop = c;
        return {};
    }
    std::expected<Recognition, std::string> recognize_and_copy(
        const image::SharedImage& c) override {
        calls.push_back("recognize");
        crop = c;
        return recognition;
    }
    actions::CaptureResult paste_into_t3(const image::SharedImage& c) override {
        calls.push_back("paste");
        crop = c;
        return std::unexpected(std::string("Das Einfügen in T3 Code ist noch nicht verfügbar"));
    }
    actions::CaptureResult prepare_recording(uint32_t display, const Rect& frame,
                                             const Rect& rect) override {
        calls.push_back("record");
        record_display = display;
        record_frame = frame;
        record_rect = rect;
        return {};
    }
    void notify(std::string title, std::string body) override {
        notes.emplace_back(std::move(title), std::move(body));
    }
};

const actions::OverlayDisplay kEntry{"overlay-7", {1920, 0, 200, 100}, 1.0, 7, 3};

TEST(AreaSelection, EachModeReachesItsEntryPointWithTheCrop) {
    const Rect rect{10, 20, 30, 40};
    struct Case {
        OverlayMode mode;
        std::vector<std::string> calls;
        bool ok;
    };
    const Case cases[] = {
        {OverlayMode::Area, {"last", "finish"}, true},
        {OverlayMode::Window, {"last", "finish"}, true},
        {OverlayMode::Ocr, {"recognize"}, true},
        {OverlayMode::T3, {"paste"}, false},
    };
    for (const auto& c : cases) {
        FakeArea fake;
        auto result = actions::deliver_area_selection(fake, c.mode, kEntry, rect);
        EXPECT_EQ(result.has_value(), c.ok) << static_cast<int>(c.mode);
        EXPECT_EQ(fake.calls, c.calls) << static_cast<int>(c.mode);
        ASSERT_TRUE(fake.crop);
        EXPECT_EQ(fake.crop->width(), 30u);
        EXPECT_EQ(fake.crop->height(), 40u);
        EXPECT_EQ(fake.crop->pixels()[0], 10);  // x of the first pixel
        EXPECT_EQ(fake.crop->pixels()[1], 20);  // its y
        if (c.mode == OverlayMode::Area || c.mode == OverlayMode::Window) {
            EXPECT_EQ(fake.last, (actions::LastArea{7, rect}));
        } else {
            EXPECT_FALSE(fake.last);
        }
    }
}

TEST(AreaSelection, RecordGetsTheDisplayAndTheUnclippedRect) {
    FakeArea fake;
    const Rect rect{-5, 10, 50, 20};
    ASSERT_TRUE(actions::deliver_area_selection(fake, OverlayMode::Record, kEntry, rect));
    EXPECT_EQ(fake.calls, std::vector<std::string>{"record"});
    EXPECT_EQ(fake.record_display, 7u);
    EXPECT_EQ(fake.record_frame, kEntry.frame);
    EXPECT_EQ(fake.record_rect, rect);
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
        FakeArea fake;
        fake.scale = c.scale;
        fake.frozen = coordinate_image(static_cast<uint32_t>(200 * c.scale),
                                       static_cast<uint32_t>(100 * c.scale));
        ASSERT_TRUE(actions::deliver_area_selection(fake, OverlayMode::Area, kEntry, c.rect));
        ASSERT_TRUE(fake.crop);
        EXPECT_EQ(fake.crop->pixels()[0], c.x);
        EXPECT_EQ(fake.crop->width(), c.w);
        // The remembered region is the one the user drew.
        EXPECT_EQ(fake.last->rect, c.rect);
    }
}

TEST(AreaSelection, SmallRegionsAndMissingShots) {
    FakeArea fake;
    EXPECT_TRUE(actions::deliver_area_selection(fake, OverlayMode::Area, kEntry, {1, 1, 0.5, 9}));
    EXPECT_TRUE(actions::deliver_area_selection(fake, OverlayMode::Area, kEntry, {1, 1, 9, 0.9}));
    EXPECT_TRUE(fake.calls.empty());

    fake.shot_gone = true;
    auto gone = actions::deliver_area_selection(fake, OverlayMode::Area, kEntry, {1, 1, 5, 5});
    EXPECT_EQ(gone.error(), "Eingefrorenes Bild fehlt");

    fake.shot_gone = false;
    auto outside =
        actions::deliver_area_selection(fake, OverlayMode::Area, kEntry, {500, 500, 5, 5});
    ASSERT_FALSE(outside);
    EXPECT_TRUE(fake.calls.empty());
}

TEST(AreaSelection, RecognitionNotifications) {
    const std::string a120(120, 'a');
    const std::string umlauts120 = [] {
        std::string s;
        for (int i = 0; i < 120; ++i) s += "ä";
        return s;
    }();
    struct Case {
        Recognition found;
        std::string title, body;
    };
    const std::string a119(119, 'a');
    const Case cases[] = {
        {{RecognitionKind::Text, a120}, "Text kopiert", a120},
        // A two-byte "ü" as the 120th scalar value is kept whole; the 121st is cut.
        {{RecognitionKind::Text, a119 + "ü"}, "Text kopiert", a119 + "ü"},
        {{RecognitionKind::Text, a119 + "üb"}, "Text kopiert", a119 + "ü…"},
        {{RecognitionKind::Text, a120 + "ü"}, "Text kopiert", a120 + "…"},
        {{RecognitionKind::Text, a120 + "b"}, "Text kopiert", a120 + "…"},
        {{RecognitionKind::Code, umlauts120 + "ö"}, "QR-Code kopiert", umlauts120 + "…"},
        {{RecognitionKind::Code, umlauts120}, "QR-Code kopiert", umlauts120},
        {{RecognitionKind::Nothing, ""},
         "Kein Text erkannt",
         "Im gewählten Bereich wurde kein Text gefunden."},
    };
    for (const auto& c : cases) {
        FakeArea fake;
        fake.recognition = c.found;
        ASSERT_TRUE(actions::deliver_area_selection(fake, OverlayMode::Ocr, kEntry, {0, 0, 9, 9}));
        ASSERT_EQ(fake.notes.size(), 1u);
        EXPECT_EQ(fake.notes[0].first, c.title);
        EXPECT_EQ(fake.notes[0].second, c.body);
    }

    FakeArea failing;
    failing.recognition = std::unexpected(std::string("Texterkennung ist noch nicht verfügbar"));
    auto result = actions::deliver_area_selection(failing, OverlayMode::Ocr, kEntry, {0, 0, 9, 9});
    EXPECT_EQ(result.error(), "Texterkennung ist noch nicht verfügbar");
    EXPECT_TRUE(failing.notes.empty());
}

// Recognised text the clipboard refused: the region fails with the clipboard's text and no
// "Text kopiert" or "QR-Code kopiert" follows; found nothing writes nothing and is told.
TEST(AreaSelection, AFailedClipboardWriteIsNoCopy) {
    kelpmoor_test::FakeTextEngine engine;
    engine.lines = {"Hallo"};
    engine.error.reset();
    kelpmoor_test::FakeClipboard clipboard;
    clipboard.fail_with("the clipboard could not be taken over");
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
        FakeArea fake;
        fake.recognition =
            actions::recognition_outcome(ocr::recognize_and_copy(*image, engine, false, clipboard));
        auto result = actions::deliver_area_selection(fake, OverlayMode::Ocr, kEntry, {0, 0, 9, 9});
        if (error.empty()) {
            ASSERT_TRUE(result);
            ASSERT_EQ(fake.notes.size(), 1u);
            EXPECT_EQ(fake.notes[0].first, "Kein Text erkannt");
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), error);
            EXPECT_TRUE(fake.notes.empty());
        }
    }
}

}  // namespace
