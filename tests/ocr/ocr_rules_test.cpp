// The rules around the engines: joining lines, picking languages, cutting bands, and the
// pipeline's order (QR first, dark inverted, blank lines dropped) against a fake engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "fakes/fake_text_engine.hpp"
#include "fakes/test_bands.hpp"
#include "ocr/bands.hpp"
#include "ocr/join_lines.hpp"
#include "ocr/languages.hpp"
#include "ocr/ocr_fixtures.hpp"
#include "ocr/qr.hpp"
#include "ocr/recognize.hpp"

namespace {

using namespace kelpmoor_lib::ocr;

TEST(JoinOcrLines, CasesOfTheLineBreakSetting) {
    struct Case {
        std::vector<std::string> lines;
        bool remove;
        std::string want;
    };
    const Case cases[] = {
        {{"Zeilen-", "umbruch"}, true, "Zeilenumbruch"},
        {{"Zeilen-", "umbruch"}, false, "Zeilen-\numbruch"},
        {{"a", "   ", "b"}, true, "a  b"},
        {{" eins ", "\tzwei\u00a0"}, true, "eins zwei"},
        {{" eins ", "zwei "}, false, " eins \nzwei "},
        {{"\u3000Größe\u2003", "Maß"}, true, "Größe Maß"},
        {{"ends--", "x"}, true, "ends-x"},
        {{}, true, ""},
        {{}, false, ""},
        {{"one"}, false, "one"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_ocr_lines(c.lines, c.remove), c.want) << c.want;
}

TEST(TesseractLanguages, LocaleNamesToInstalledCodes) {
    const auto installed = [](std::string_view code) { return code == "deu" || code == "eng"; };
    struct Case {
        std::vector<std::string> names;
        std::string want;
    };
    const Case cases[] = {
        {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, "deu+eng"},
        {{"C"}, "deu+eng"},
        {{"POSIX"}, "deu+eng"},
        {{}, "deu+eng"},
        {{"en_US.UTF-8", "en_US", "en", "C"}, "eng"},
        {{"fr_FR.UTF-8", "fr", "C"}, "deu+eng"},  // fra not installed
        {{"fr_FR", "de_AT", "en_GB", "C"}, "deu+eng"},
        {{"en_GB", "de_DE", "C"}, "eng+deu"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tesseract_languages(c.names, installed), c.want) << c.want;
    const auto french = [](std::string_view code) { return code == "fra" || code == "eng"; };
    EXPECT_EQ(tesseract_languages({"fr_CH.UTF-8@euro", "fr"}, french), "fra+eng");
}

GreyImage grey_of(uint32_t width, const std::vector<int>& row_values) {
    GreyImage g{width, static_cast<uint32_t>(row_values.size()), {}};
    for (const int v : row_values)
        for (uint32_t x = 0; x < width; ++x)
            g.pixels.push_back(v < 0 ? static_cast<uint8_t>(x % 2 ? 0 : 255)  // content
                                     : static_cast<uint8_t>(v));
    return g;
}

TEST(Bands, ContentRowsAndGroups) {
    // rows: 2 plain, 3 content, 4 plain, 2 content, 1 plain (slightly noisy rows count plain)
    const auto g = grey_of(8, {250, 255, -1, -1, -1, 250, 245, 255, 250, -1, -1, 255});
    const auto runs = content_rows(g);
    ASSERT_EQ(runs, (std::vector<RowSpan>{{2, 3}, {9, 2}}));
    EXPECT_EQ(typical_line_height(runs), 3u);
    // one band: both runs, padded to the image's edges
    EXPECT_EQ(group_bands(runs, 1, 12, 8), (std::vector<RowSpan>{{0, 12}}));
    // two bands cut in the gap's middle, never overlapping
    EXPECT_EQ(group_bands(runs, 2, 12, 8), (std::vector<RowSpan>{{0, 7}, {7, 5}}));
    EXPECT_EQ(group_bands(runs, 2, 12, 1), (std::vector<RowSpan>{{1, 5}, {8, 4}}));
    // more engines than runs: one band per run
    EXPECT_EQ(group_bands(runs, 4, 12, 0).size(), 2u);
    EXPECT_TRUE(content_rows(grey_of(8, {255, 255, 255})).empty());
    // A dark sidebar beside a light page: the rows that repeat the one above are plain there;
    // the first row, the rows of text strokes (though they repeat) and the one after are not.
    GreyImage panels{40, 6, {}};
    for (const bool strokes : {false, false, false, true, true, false})
        for (uint32_t x = 0; x < 40; ++x)
            panels.pixels.push_back(x < 10 ? 40 : strokes && x % 4 == 0 ? 0 : 235);
    EXPECT_EQ(content_rows(panels), (std::vector<RowSpan>{{0, 1}, {3, 3}}));
    // Dots one row above their line stay with it; a gap of a line's height does not.
    const std::vector<RowSpan> dotted{{0, 20}, {30, 3}, {34, 20}, {60, 20}};
    EXPECT_EQ(join_close_runs(dotted), (std::vector<RowSpan>{{0, 20}, {30, 24}, {60, 20}}));
    const auto cut = group_bands(dotted, 4, 90, 0);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[1], (RowSpan{30, 24}));
}

// Two panels side by side whose lines never line up, so no row is plain across the width:
// 16 columns of panel, a 10-column gutter, 14 columns of panel; 20 rows. Strokes alternate
// black and white along their rows, as text changes tone at every stroke.
struct Panels {
    std::vector<RowSpan> left, right;
    GreyImage grey{40, 20, std::vector<uint8_t>(40 * 20, 240)};
    Panels(std::vector<RowSpan> l, std::vector<RowSpan> r)
        : left(std::move(l)), right(std::move(r)) {
        draw(left, 0, 16);
        draw(right, 26, 40);
    }
    void draw(const std::vector<RowSpan>& lines, uint32_t a, uint32_t b) {
        for (const auto& line : lines)
            for (uint32_t y = line.top; y < line.top + line.height; ++y)
                for (uint32_t x = a; x < b; ++x) grey.pixels[y * 40 + x] = x % 2 ? 0 : 255;
    }
};

std::size_t ink(const GreyImage& g) { return std::count(g.pixels.begin(), g.pixels.end(), 0); }

TEST(Bands, SteppedCutsBetweenPanels) {
    const Panels mock({{1, 4}, {7, 4}, {13, 4}}, {{4, 4}, {10, 4}, {16, 3}});
    ASSERT_EQ(content_rows(mock.grey), (std::vector<RowSpan>{{1, 18}}));
    const RowSpan band{0, 20};
    struct Case {
        uint32_t near, reach;
        std::optional<std::pair<uint32_t, uint32_t>> want;  // left and right panels' rows
    };
    const Case cases[] = {
        {8, 4, std::pair{6u, 9u}},  // each panel at the middle of its nearest gap
        {14, 3, std::pair{12u, 15u}},
        {8, 1, std::nullopt},  // the left panel has no gap in rows 7 to 9
        {0, 0, std::nullopt},  // never above the band's first row
    };
    for (const auto& c : cases) {
        const auto cut = stepped_cut(mock.grey, band, c.near, c.reach);
        SCOPED_TRACE(c.near);
        if (!c.want) {
            EXPECT_TRUE(cut.empty());
            continue;
        }
        ASSERT_EQ(cut.size(), 40u);
        // The gutter keeps the left panel's height: it is plain all the way down.
        for (uint32_t x = 0; x < 40; ++x)
            EXPECT_EQ(cut[x], x < 26 ? c.want->first : c.want->second);
        // Both pieces together hold every stroke once, and the rows they fill are plain.
        const auto upper = between_cuts(mock.grey, Cut(40, 0), cut);
        const auto lower = between_cuts(mock.grey, cut, Cut(40, 20));
        EXPECT_EQ(ink(upper) + ink(lower), ink(mock.grey));
        EXPECT_EQ(upper.height, c.want->second);
        EXPECT_EQ(lower.height, 20 - c.want->first);
        EXPECT_EQ(lower.pixels[30], 240u);  // right panel, above its cut
    }
    // The dots above a letter are not cut off: the wider gap below the line wins, though
    // further away.
    const Panels dotted({{2, 1}, {4, 6}, {14, 6}}, {{2, 1}, {4, 6}, {14, 6}});
    const auto below_line = stepped_cut(dotted.grey, band, 4, 8);
    ASSERT_EQ(below_line.size(), 40u);
    EXPECT_EQ(below_line[0], 11u);
    // A narrow panel of letter stems (rows repeating, few tone changes) is no gap to cut at.
    GreyImage stems{30, 12, std::vector<uint8_t>(30 * 12, 240)};
    for (uint32_t y = 2; y < 10; ++y) stems.pixels[y * 30 + 3] = stems.pixels[y * 30 + 6] = 0;
    EXPECT_TRUE(stepped_cut(stems, {0, 12}, 6, 3).empty());
}

TEST(Bands, SplitBandIntoPieces) {
    const Panels mock({{1, 4}, {7, 4}, {13, 4}}, {{4, 4}, {10, 4}, {16, 3}});
    const RowSpan band{0, 20};
    const auto whole = split_band(mock.grey, band, 1, 4);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].pixels, mock.grey.pixels);
    for (const std::size_t pieces : {2, 3}) {
        const auto parts = split_band(mock.grey, band, pieces, 3);
        ASSERT_EQ(parts.size(), pieces);
        std::size_t total = 0;
        for (const auto& part : parts) {
            EXPECT_GT(ink(part), 0u);
            total += ink(part);
        }
        EXPECT_EQ(total, ink(mock.grey));
    }
    // Lines that fill the panel with no gap: nothing to cut, the band stays whole.
    const Panels solid({{0, 20}}, {{1, 19}});
    EXPECT_EQ(split_band(solid.grey, band, 4, 4).size(), 1u);
}

ZxingQrReader codes;

// Two engines; lines with blanks and empties among them.
struct FakeEngine : kelpmoor_test::FakeTextEngine {
    FakeEngine() {
        engines = 2;
        lines = {"Zeile", "  ", ""};
        error.reset();
    }
};

TEST(RecognizeImage, QrCodeSkipsTheTextEngine) {
    FakeEngine engine;
    auto page = kelpmoor_test::solid(400, 200, 0xffffff);
    page = kelpmoor_test::paste(page, kelpmoor_test::render_qr("https://example.org/ä", 4, false),
                                10, 10);
    auto result = recognize(*page, codes, engine, kelpmoor_test::inline_bands(), true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->found, Found::Code);
    EXPECT_EQ(result->text, "https://example.org/ä");
    EXPECT_EQ(engine.calls, 0);
}

TEST(RecognizeImage, BlankImageNeedsNoEngine) {
    for (const uint32_t rgb : {0xffffffu, 0x202020u}) {
        FakeEngine engine;
        auto result = recognize(*kelpmoor_test::solid(300, 100, rgb), codes, engine,
                                kelpmoor_test::inline_bands(), false);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->found, Found::Nothing);
        EXPECT_EQ(result->text, "");
        EXPECT_EQ(engine.calls, 0);
    }
    // But it reads as nothing only when the engine could have read something.
    FakeEngine broken;
    broken.not_ready = OcrError{"no Tesseract data"};
    auto result = recognize(*kelpmoor_test::solid(300, 100, 0xffffff), codes, broken,
                            kelpmoor_test::inline_bands(), false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "no Tesseract data");
}

TEST(RecognizeImage, DarkSmallTextIsInvertedDoubledAndBlankLinesDropped) {
    FakeEngine engine;
    auto text = kelpmoor_test::render_text("Hallo\nWelt", {13, true, 300, 80});
    ASSERT_TRUE(text) << "pango-view missing";
    auto result = recognize(**text, codes, engine, kelpmoor_test::inline_bands(), false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->found, Found::Text);
    ASSERT_EQ(engine.calls, 1);
    ASSERT_FALSE(engine.seen.empty());
    uint32_t rows = 0;
    for (const auto& band : engine.seen) {
        EXPECT_EQ(band.width, 600u);  // doubled
        rows += band.height;
        // inverted: the background the engine sees is light
        EXPECT_GT(mean_luma(band), 150.0);
    }
    EXPECT_LE(rows, 160u);
    // blank and empty lines are gone, the rest joined
    std::string want;
    for (std::size_t i = 0; i < engine.seen.size(); ++i)
        want += (i ? "\n" : "") + std::string("Zeile");
    EXPECT_EQ(result->text, want);
}

TEST(RecognizeImage, LargeTextIsNotScaledAndErrorsPassThrough) {
    FakeEngine engine;
    auto text = kelpmoor_test::render_text("Groß", {26, false, 300, 80});
    ASSERT_TRUE(text);
    engine.error = OcrError{"kaputt"};
    auto result = recognize(**text, codes, engine, kelpmoor_test::inline_bands(), false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "kaputt");
    ASSERT_FALSE(engine.seen.empty());
    EXPECT_EQ(engine.seen.front().width, 300u);
}

TEST(RecognizeImage, OnlyBlankLinesMeanNothing) {
    FakeEngine engine;
    engine.lines = {" ", "\t", ""};
    auto text = kelpmoor_test::render_text("x", {26, false, 100, 60});
    ASSERT_TRUE(text);
    auto result = recognize(**text, codes, engine, kelpmoor_test::inline_bands(), true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->found, Found::Nothing);
}

}  // namespace
