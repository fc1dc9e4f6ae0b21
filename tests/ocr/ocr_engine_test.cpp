// The real engines on rendered fixtures: accuracy of UI text in German and English, light and
// dark, at 10, 13 and 26 px; the QR cases; the failures of a missing language.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fakes/fake_runner.hpp"
#include "fakes/test_bands.hpp"
#include "ocr/languages.hpp"
#include "ocr/ocr_fixtures.hpp"
#include "ocr/qr.hpp"
#include "ocr/recognize.hpp"
#include "ocr/tesseract_pool.hpp"
#include "threads/runner.hpp"

namespace {

using namespace kelpmoor_lib::ocr;
using kelpmoor_test::TextLook;

ZxingQrReader codes;

// One pool for all tests (its engines take a while to load), ended after the last test: at the
// program's exit Tesseract's shared dictionaries go first, and engines still open then could
// never give theirs back.
kelpmoor_lib::threads::SystemRunner runner;
std::unique_ptr<TesseractPool> shared_pool;
TesseractPool& pool() {
    if (!shared_pool)
        shared_pool =
            std::make_unique<TesseractPool>(runner, [] { return std::string("deu+eng"); });
    return *shared_pool;
}
struct EndPool : ::testing::Environment {
    void TearDown() override { shared_pool.reset(); }
};
[[maybe_unused]] const auto* const end_pool = ::testing::AddGlobalTestEnvironment(new EndPool);

std::u32string code_points(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

// Levenshtein distance over code points, divided by the expected text's length.
double character_error_rate(const std::string& want, const std::string& got) {
    const auto a = code_points(want), b = code_points(got);
    std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(prev, cur);
    }
    return static_cast<double>(prev[b.size()]) / static_cast<double>(a.size());
}

const std::string kGerman =
    "Einstellungen speichern\nGröße der Übersicht: 12 Maße\nStraße und Fußweg schließen\n"
    "Änderungen übernehmen";
const std::string kEnglish =
    "Save settings and close\nRecent files: 24 items\nCheck for updates now\n"
    "Open the capture folder";

std::string read_text(const std::string& text, const TextLook& look) {
    auto image = kelpmoor_test::render_text(text, look);
    EXPECT_TRUE(image) << "pango-view missing";
    if (!image) return {};
    auto result = recognize(**image, codes, pool(), kelpmoor_test::inline_bands(), false);
    EXPECT_TRUE(result) << (result ? "" : result.error().message);
    return result ? result->text : std::string();
}

TEST(TextAccuracy, UiTextLightAndDark) {
    for (const int size : {26, 13, 10}) {
        double worst = 0;
        for (const bool dark : {false, true}) {
            for (const auto* text : {&kGerman, &kEnglish}) {
                const auto got = read_text(*text, {size, dark, 600, 200});
                const double cer = character_error_rate(*text, got);
                worst = std::max(worst, cer);
                if (size >= 13) {
                    EXPECT_LE(cer, 0.02) << size << " px dark=" << dark << ":\n" << got;
                    if (text == &kGerman) {
                        for (const char* word : {"Größe", "Übersicht", "Maße", "Straße", "Fußweg",
                                                 "schließen", "Änderungen", "übernehmen"})
                            EXPECT_NE(got.find(word), std::string::npos) << word << " in\n" << got;
                    }
                } else {
                    EXPECT_LE(cer, 0.10) << size << " px dark=" << dark << ":\n" << got;
                }
            }
        }
        std::printf("character error rate at %d px: worst %.2f %%\n", size, worst * 100);
    }
}

TEST(TextAccuracy, HyphenatedLinesJoinWithTheSetting) {
    auto image = kelpmoor_test::render_text("Ein langer Satz mit Zeilen-\numbruch am Ende",
                                            {13, false, 600, 120});
    ASSERT_TRUE(image);
    auto result = recognize(**image, codes, pool(), kelpmoor_test::inline_bands(), true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->found, Found::Text);
    EXPECT_EQ(result->text, "Ein langer Satz mit Zeilenumbruch am Ende");
}

TEST(QrCodes, CasesOfCodes) {
    using kelpmoor_test::paste;
    using kelpmoor_test::render_qr;
    using kelpmoor_test::solid;
    struct Case {
        const char* name;
        kelpmoor_lib::image::SharedImage image;
        Found found;
        std::string text;
    };
    auto two = paste(paste(solid(700, 300, 0xffffff), render_qr("erster Code", 5, false), 20, 20),
                     render_qr("zweiter Code", 5, false), 380, 20);
    auto dark = paste(solid(300, 300, 0x000000), render_qr("hell auf dunkel", 5, true), 40, 40);
    // The other polarity on a page of text: read only around its finder patterns.
    auto page = *kelpmoor_test::render_text(
        "Einstellungen speichern\nGröße der Übersicht\nSave settings and close",
        {13, false, 900, 400});
    auto dark_on_page = paste(page, render_qr("hell auf dunkel", 3, true), 500, 120);
    auto dark_page = *kelpmoor_test::render_text("Dunkles Thema mit Text", {13, true, 900, 400});
    auto light_on_dark_page = paste(dark_page, render_qr("dunkel auf hell", 3, false), 500, 120);
    auto beside =
        *kelpmoor_test::render_text("Dieser Text wird nicht kopiert", {13, false, 700, 260});
    beside = paste(beside, render_qr("Code neben Text", 4, false), 420, 40);
    auto utf8 =
        paste(solid(300, 300, 0xffffff), render_qr("Grüße 🙂 ß — 東京", 4, false), 20, 20);
    const Case cases[] = {
        {"two codes", two, Found::Code, "erster Code\nzweiter Code"},
        {"light on dark", dark, Found::Code, "hell auf dunkel"},
        {"light on dark in light text", dark_on_page, Found::Code, "hell auf dunkel"},
        {"dark on light in dark text", light_on_dark_page, Found::Code, "dunkel auf hell"},
        {"code beside text", beside, Found::Code, "Code neben Text"},
        {"utf-8 payload", utf8, Found::Code, "Grüße 🙂 ß — 東京"},
    };
    for (const auto& c : cases) {
        auto result = recognize(*c.image, codes, pool(), kelpmoor_test::inline_bands(), true);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->found, c.found) << c.name;
        EXPECT_EQ(result->text, c.text) << c.name;
    }
}

TEST(EngineFailures, MissingLanguageDataIsAnOcrErrorAndAQrCodeStillReads) {
    const auto empty = std::filesystem::temp_directory_path() / "km-no-tessdata";
    std::filesystem::create_directories(empty);
    setenv("TESSDATA_PREFIX", empty.c_str(), 1);
    TesseractPool broken(
        runner, [] { return std::string("deu+eng"); }, 1);
    broken.warm_up();  // fails quietly; the recognition reports it
    auto image = kelpmoor_test::render_text("Text", {26, false, 200, 60});
    ASSERT_TRUE(image);
    // A blank region fails the same way: the engine's missing data is no "nothing found".
    for (const auto& region : {*image, kelpmoor_test::solid(200, 60, 0xffffff)}) {
        auto result = recognize(*region, codes, broken, kelpmoor_test::inline_bands(), false);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "no Tesseract data for \"deu\" in " + empty.string());
    }
    // A readable code no longer depends on the text engine.
    auto code = recognize(*kelpmoor_test::render_qr("trotzdem", 4, false), codes, broken,
                          kelpmoor_test::inline_bands(), false);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text, "trotzdem");
    unsetenv("TESSDATA_PREFIX");
    // Languages the locale names but the data lacks fall back.
    setenv("TESSDATA_PREFIX", empty.c_str(), 1);
    EXPECT_EQ(languages_from_locale(), "deu+eng");
    unsetenv("TESSDATA_PREFIX");
    std::filesystem::remove_all(empty);
}

// The engines' threads come from the runner: while it can start none, a recognition fails with
// the system's text; once it can, the same pool starts one per engine and reads.
TEST(EngineFailures, APoolWithoutThreadsFailsWithTheSystemsTextAndReadsOnceItHasThem) {
    kelpmoor_test::FakeRunner threads;
    threads.no_thread = true;
    TesseractPool starved(
        threads, [] { return std::string("deu+eng"); }, 2);
    starved.warm_up();  // fails quietly; the recognition reports it
    auto image = kelpmoor_test::render_text("Speichern", {26, false, 300, 60});
    ASSERT_TRUE(image);
    auto refused = recognize(**image, codes, starved, kelpmoor_test::inline_bands(), false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Resource temporarily unavailable");
    EXPECT_EQ(threads.joined(), 0u);

    threads.no_thread = false;
    auto read = recognize(**image, codes, starved, kelpmoor_test::inline_bands(), false);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->text, "Speichern");
    EXPECT_EQ(threads.joined(), 2u);
}

}  // namespace
