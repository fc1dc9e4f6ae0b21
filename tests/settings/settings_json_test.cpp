/*
 * Pins down the JSON form of the settings: the exact text written, the values read back and the
 * wording of each error. Two readers are compared, one taking raw text and one taking an already
 * parsed JSON value. One table holds inputs on which they agree apart from the position the text
 * reader appends, another those where syntax, duplicate keys or member order make them differ.
 * Expected records start from the defaults and change only what the input names, so the tables
 * also check that missing members keep their defaults. The last test covers the wrapper that reads
 * the settings from a command's arguments.
 */
#include "settings/settings_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace kelpmoor_lib::settings {
namespace {

// Compared byte for byte, so key order, the two-space indent and the missing final newline are all
// part of the expectation. Absent values are written as null instead of being left out.
const std::string kFileTextWelcomeShown = R"({
  "hotkeys": {
    "fullscreen": "CmdOrCtrl+Shift+1",
    "area": "CmdOrCtrl+Shift+2",
    "t3Area": "Control+Alt+CmdOrCtrl+T",
    "repeatArea": null,
    "anyWindow": null,
    "activeWindow": null,
    "ocr": "Control+Alt+CmdOrCtrl+O",
    "record": "Control+Alt+CmdOrCtrl+R",
    "recordFullscreen": "Control+Alt+CmdOrCtrl+F",
    "showApp": null
  },
  "saveFolder": null,
  "saveFormat": "auto",
  "downscaleOnSave": false,
  "afterCapture": {
    "show": true,
    "copy": false,
    "save": false
  },
  "areaOpens": "editor",
  "thumbnailClosing": "manual",
  "captureCursor": "auto",
  "ocrRemoveLineBreaks": false,
  "escCopies": true,
  "escSaves": false,
  "alwaysOnTop": false,
  "preferActualSize": true,
  "colorFormat": "hex",
  "launchAtLogin": false,
  "t3Window": "T3 Code",
  "welcomeShown": true,
  "autoUpdateCheck": true,
  "permissionEpoch": 0
})";

// The same keys in the same order as the indented text, but with welcomeShown false, since this is
// the untouched default record. Adding or reordering a setting means changing both texts.
const std::string kCompactDefault =
    R"({"hotkeys":{"fullscreen":"CmdOrCtrl+Shift+1","area":"CmdOrCtrl+Shift+2",)"
    R"("t3Area":"Control+Alt+CmdOrCtrl+T","repeatArea":null,"anyWindow":null,)"
    R"("activeWindow":null,"ocr":"Control+Alt+CmdOrCtrl+O","record":"Control+Alt+CmdOrCtrl+R",)"
    R"("recordFullscreen":"Control+Alt+CmdOrCtrl+F","showApp":null},"saveFolder":null,)"
    R"("saveFormat":"auto","downscaleOnSave":false,"afterCapture":{"show":true,"copy":false,)"
    R"("save":false},"areaOpens":"editor","thumbnailClosing":"manual","captureCursor":"auto",)"
    R"("ocrRemoveLineBreaks":false,"escCopies":true,"escSaves":false,"alwaysOnTop":false,)"
    R"("preferActualSize":true,"colorFormat":"hex","launchAtLogin":false,"t3Window":"T3 Code",)"
    R"("welcomeShown":false,"autoUpdateCheck":true,"permissionEpoch":0})";

TEST(SettingsWrite, DefaultWithWelcomeShownIsTheDocumentedFileText) {
    Settings s;
    s.welcomeShown = true;
    auto text = settings_to_file_text(s);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, kFileTextWelcomeShown);
    // Counts bytes, not characters, and would also expose an accidental edit to the expected text
    // itself.
    EXPECT_EQ(text->size(), 872u);
}

TEST(SettingsWrite, CompactFormHasNoWhitespaceAndAllKeysInOrder) {
    auto text = settings_to_json(Settings{});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, kCompactDefault);
}

TEST(SettingsWrite, EscapesTextsAndRefusesInvalidUtf8Paths) {
    Settings s;
    s.t3Window = "a\"b\\c\n\x01ü/";
    // An unset hotkey has to appear as null. If the key were dropped, reading the text back would
    // restore the default shortcut.
    s.hotkeys.fullscreen.reset();
    s.saveFolder = std::filesystem::path("/home/ü");
    auto text = settings_to_json(s);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(R"("t3Window":"a\"b\\c\n\u0001ü/")"), std::string::npos);
    EXPECT_NE(text->find(R"({"hotkeys":{"fullscreen":null,)"), std::string::npos);
    EXPECT_NE(text->find(R"("saveFolder":"/home/ü")"), std::string::npos);

    // The byte 0xff cannot occur in valid UTF-8. Both writers must return the error instead of
    // writing a replacement character, which would name a different folder.
    s.saveFolder = std::filesystem::path("/home/\xff");
    EXPECT_EQ(settings_to_json(s).error(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(settings_to_file_text(s).error(), "path contains invalid UTF-8 characters");
}

TEST(SettingsRoundTrip, WrittenRecordsReadBackEqual) {
    Settings all_absent;
    // Clears all ten hotkeys, including those with a default, to prove that a written null
    // overrides the default on reading.
    all_absent.hotkeys =
        Hotkeys{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    Settings changed;
    changed.saveFolder = "/srv/Bilder";
    changed.saveFormat = SaveFormat::Png;
    changed.colorFormat = ColorFormat::Oklch;
    changed.captureCursor = CursorCapture::Exclude;
    changed.afterCapture = {false, true, true};
    // The largest 32-bit unsigned value; a reader going through a signed 32-bit integer would lose
    // it.
    changed.permissionEpoch = 4294967295u;
    // An empty title is a value of its own and must not come back as the default title.
    changed.t3Window = "";
    // Each record goes through both pairings: indented text into the text reader, and compact
    // text, parsed first, into the value reader.
    for (const Settings& s : {Settings{}, all_absent, changed}) {
        auto file = settings_to_file_text(s);
        auto compact = settings_to_json(s);
        ASSERT_TRUE(file && compact);
        EXPECT_EQ(settings_from_text(*file), s);
        EXPECT_EQ(settings_from_value(nlohmann::json::parse(*compact)), s);
    }
}

// Cases where both readers agree on the outcome. text_error carries the position that only the
// text form adds; an empty value_error means the record reads.
struct Case {
    // Also the source of the generated test name, so it must stay distinct after punctuation has
    // been replaced by underscores.
    const char* name;
    std::string json;
    // Doubles as the switch between outcomes: a null function means that both readers must fail
    // with the two messages below.
    std::function<void(Settings&)> expect;  // applied to the default record
    std::string value_error;
    std::string text_error;
};

// A record may be given as an array, its values matched to the settings by position in the order
// they are written to file. The nested arrays are shorter than their structs: ["F"] sets only the
// first hotkey, and [false,true] leaves the third afterCapture flag at its default.
std::string nineteen_values() {
    return R"([["F"],"/x","png",true,[false,true],"thumbnail","automatic","include",true,)"
           R"(false,true,true,false,"rgb",true,"Term",true,false,7])";
}

// Spells out all nineteen settings, and nearly every value differs from its default, so a value
// landing one position off would show up as a mismatch.
void nineteen_expect(Settings& s) {
    s.hotkeys.fullscreen = "F";
    s.saveFolder = "/x";
    s.saveFormat = SaveFormat::Png;
    s.downscaleOnSave = true;
    s.afterCapture = {false, true, false};
    s.areaOpens = AreaOpens::Thumbnail;
    s.thumbnailClosing = ThumbnailClosing::Automatic;
    s.captureCursor = CursorCapture::Include;
    s.ocrRemoveLineBreaks = true;
    s.escCopies = false;
    s.escSaves = true;
    s.alwaysOnTop = true;
    s.preferActualSize = false;
    s.colorFormat = ColorFormat::Rgb;
    s.launchAtLogin = true;
    s.t3Window = "Term";
    s.welcomeShown = true;
    s.autoUpdateCheck = false;
    s.permissionEpoch = 7;
}

// In the error rows the text position is the last character of the offending token. In
// {"hotkeys":null} the key ends at column 10, the colon is 11 and null covers 12 to 15, hence
// column 15. Variant lists read "`png` or `auto`" for two names and "one of" for more.
const Case kBothForms[] = {
    {"empty object", "{}", [](Settings&) {}, "", ""},
    {"empty array", "[]", [](Settings&) {}, "", ""},
    {"one key, rest default", R"({"welcomeShown":true})",
     [](Settings& s) { s.welcomeShown = true; }, "", ""},
    {"null hotkey only", R"({"hotkeys":{"area":null}})",
     [](Settings& s) { s.hotkeys.area.reset(); }, "", ""},
    {"empty hotkeys object", R"({"hotkeys":{}})", [](Settings&) {}, "", ""},
    {"empty accelerator is a text", R"({"hotkeys":{"fullscreen":""}})",
     [](Settings& s) { s.hotkeys.fullscreen = ""; }, "", ""},
    {"enumeration object form", R"({"saveFormat":{"png":null}})",
     [](Settings& s) { s.saveFormat = SaveFormat::Png; }, "", ""},
    {"enumeration texts",
     R"({"captureCursor":"exclude","colorFormat":"cssRgba","areaOpens":"thumbnail"})",
     [](Settings& s) {
         // All three values differ from their defaults of auto, hex and editor, so a text that was
         // silently skipped would be noticed.
         s.captureCursor = CursorCapture::Exclude;
         s.colorFormat = ColorFormat::CssRgba;
         s.areaOpens = AreaOpens::Thumbnail;
     },
     "", ""},
    {"wrong-case key skipped", R"({"SaveFormat":"png"})", [](Settings&) {}, "", ""},
    {"unknown keys of any value skipped",
     R"({"x":{"a":[1,{"b":null}]},"y":[1,2.5e3,-3],"z":"s","w":null})", [](Settings&) {}, "", ""},
    {"epoch at u32 max", R"({"permissionEpoch":4294967295})",
     [](Settings& s) { s.permissionEpoch = 4294967295u; }, "", ""},
    {"save folder text", R"({"saveFolder":"/tmp/ü"})", [](Settings& s) { s.saveFolder = "/tmp/ü"; },
     "", ""},
    {"save folder null", R"({"saveFolder":null})", [](Settings&) {}, "", ""},
    {"short nested arrays", R"({"hotkeys":["A"],"afterCapture":[false]})",
     [](Settings& s) {
         // Only the first element of each array is given. The other hotkeys and the remaining
         // afterCapture flags must keep their defaults instead of being cleared.
         s.hotkeys.fullscreen = "A";
         s.afterCapture.show = false;
     },
     "", ""},
    {"nineteen values in order", nineteen_values(), nineteen_expect, "", ""},

    {"null record", "null", nullptr, "invalid type: null, expected struct Settings",
     "invalid type: null, expected struct Settings at line 1 column 4"},
    {"integer record", "5", nullptr, "invalid type: integer `5`, expected struct Settings",
     "invalid type: integer `5`, expected struct Settings at line 1 column 1"},
    {"string record", R"("x")", nullptr, R"(invalid type: string "x", expected struct Settings)",
     R"(invalid type: string "x", expected struct Settings at line 1 column 3)"},
    {"null hotkeys", R"({"hotkeys":null})", nullptr, "invalid type: null, expected struct Hotkeys",
     "invalid type: null, expected struct Hotkeys at line 1 column 15"},
    {"afterCapture a string", R"({"afterCapture":"x"})", nullptr,
     R"(invalid type: string "x", expected struct AfterCapture)",
     R"(invalid type: string "x", expected struct AfterCapture at line 1 column 19)"},
    {"null boolean is not the default", R"({"escCopies":null})", nullptr,
     "invalid type: null, expected a boolean",
     "invalid type: null, expected a boolean at line 1 column 17"},
    {"hotkey a number", R"({"hotkeys":{"ocr":5}})", nullptr,
     "invalid type: integer `5`, expected a string",
     "invalid type: integer `5`, expected a string at line 1 column 19"},
    {"t3Window null", R"({"t3Window":null})", nullptr, "invalid type: null, expected a string",
     "invalid type: null, expected a string at line 1 column 16"},
    {"save folder a boolean", R"({"saveFolder":true})", nullptr,
     "invalid type: boolean `true`, expected path string",
     "invalid type: boolean `true`, expected path string at line 1 column 18"},
    {"enumeration text upper case", R"({"saveFormat":"PNG"})", nullptr,
     "unknown variant `PNG`, expected `png` or `auto`",
     "unknown variant `PNG`, expected `png` or `auto` at line 1 column 19"},
    {"enumeration of three", R"({"captureCursor":"never"})", nullptr,
     "unknown variant `never`, expected one of `auto`, `include`, `exclude`",
     "unknown variant `never`, expected one of `auto`, `include`, `exclude` at line 1 column "
     "24"},
    {"enumeration object with unknown name", R"({"colorFormat":{"cmyk":null}})", nullptr,
     "unknown variant `cmyk`, expected one of `hex`, `rgb`, `cssRgba`, `oklch`",
     "unknown variant `cmyk`, expected one of `hex`, `rgb`, `cssRgba`, `oklch` at line 1 column "
     "22"},
    {"epoch above u32", R"({"permissionEpoch":4294967296})", nullptr,
     "invalid value: integer `4294967296`, expected u32",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 29"},
    {"epoch negative", R"({"permissionEpoch":-1})", nullptr,
     "invalid value: integer `-1`, expected u32",
     "invalid value: integer `-1`, expected u32 at line 1 column 21"},
    {"epoch with fraction", R"({"permissionEpoch":1.0})", nullptr,
     "invalid type: floating point `1.0`, expected u32",
     "invalid type: floating point `1.0`, expected u32 at line 1 column 22"},
    {"epoch with exponent", R"({"permissionEpoch":1e2})", nullptr,
     "invalid type: floating point `100.0`, expected u32",
     "invalid type: floating point `100.0`, expected u32 at line 1 column 22"},
    {"epoch a string", R"({"permissionEpoch":"5"})", nullptr,
     R"(invalid type: string "5", expected u32)",
     R"(invalid type: string "5", expected u32 at line 1 column 22)"},
    {"enumeration unit not null", R"({"saveFormat":{"png":5}})", nullptr,
     "invalid type: integer `5`, expected unit",
     "invalid type: integer `5`, expected unit at line 1 column 22"},
};

// Turns each table row into a test of its own, so one failing row is reported by name and does not
// stop the others.
class BothForms : public ::testing::TestWithParam<Case> {};

TEST_P(BothForms, TextAndValueReadersAgree) {
    const Case& c = GetParam();
    auto from_text = settings_from_text(c.json);
    // This parse throws on malformed JSON, so rows in this table must be valid JSON; malformed
    // input belongs in the split table.
    auto from_value = settings_from_value(nlohmann::json::parse(c.json));
    if (c.expect) {
        // Starts from the defaults and lets the row apply its changes, so the comparison covers
        // every member and not just those in the input.
        Settings expected;
        c.expect(expected);
        ASSERT_TRUE(from_text.has_value()) << from_text.error();
        ASSERT_TRUE(from_value.has_value()) << from_value.error();
        EXPECT_EQ(*from_text, expected);
        EXPECT_EQ(*from_value, expected);
    } else {
        // Both have to be known failures before their messages are read, as error() may not be
        // called on a result that holds a value.
        ASSERT_FALSE(from_text.has_value());
        ASSERT_FALSE(from_value.has_value());
        EXPECT_EQ(from_text.error(), c.text_error);
        EXPECT_EQ(from_value.error(), c.value_error);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, BothForms, ::testing::ValuesIn(kBothForms),
                         [](const auto& test) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names and requires them to be unique. "null record"
                             // becomes null_record; two names that differ only in punctuation
                             // would clash.
                             std::string n;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold for non-ASCII bytes.
                             for (char ch : std::string(test.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

// Where the forms differ: the text form's syntax-bound messages, the value form's own.
struct SplitCase {
    // Used as the trace label as well, since these rows have no name.
    std::string json;
    std::string text_error;   // empty: the text form reads it
    std::string value_error;  // empty: the value form reads it
};

// Inserts one value before the closing bracket. The nineteen values take 128 characters, so the
// comma replaces the bracket at column 128 and the extra null starts at 129, which is where the
// text reader reports trailing characters.
std::string twenty_values() {
    std::string s = nineteen_values();
    s.insert(s.size() - 1, ",null");
    return s;
}

// The text reader stops at the first problem in the written order, while the value reader sees an
// object already sorted by key, with duplicates collapsed to the last one. So
// {"hotkeys":{"showApp":1,"area":2}} fails on 1 as text but on 2 as a value. The byte-order mark
// is likewise an error only for the text reader, because the JSON parser skips it.
const SplitCase kSplit[] = {
    {R"({"afterCapture":[true,false,false,true]})", "trailing characters at line 1 column 35",
     "invalid length 4, expected fewer elements in array"},
    {twenty_values(), "trailing characters at line 1 column 129",
     "invalid length 20, expected fewer elements in array"},
    {R"({"saveFormat":{}})", "expected value at line 1 column 16",
     "invalid value: map, expected map with a single key"},
    {R"({"saveFormat":{"png":null,"auto":null}})", "expected value at line 1 column 25",
     "invalid value: map, expected map with a single key"},
    {R"({"saveFormat":null})", "expected value at line 1 column 15",
     "invalid type: null, expected string or map"},
    {R"({"saveFormat":5})", "expected value at line 1 column 15",
     "invalid type: integer `5`, expected string or map"},
    // Text: members in written order; value: ascending key order (alwaysOnTop first).
    {R"({"saveFormat":"nope","alwaysOnTop":3})",
     "unknown variant `nope`, expected `png` or `auto` at line 1 column 20",
     "invalid type: integer `3`, expected a boolean"},
    {R"({"hotkeys":{"showApp":1,"area":2}})",
     "invalid type: integer `1`, expected a string at line 1 column 23",
     "invalid type: integer `2`, expected a string"},
    {R"({"escCopies":true,"escCopies":false})", "duplicate field `escCopies` at line 1 column 29",
     ""},
    {R"({"hotkeys":{"ocr":null,"ocr":null}})", "duplicate field `ocr` at line 1 column 28", ""},
    {"\xEF\xBB\xBF{}", "expected value at line 1 column 1", ""},
    {"{} x", "trailing characters at line 1 column 4", ""},
    {"{}}", "trailing characters at line 1 column 3", ""},
    {" \t\r\n{}\n\n  ", "", ""},
    {"{\n  \"escCopies\": null\n}", "invalid type: null, expected a boolean at line 2 column 19",
     "invalid type: null, expected a boolean"},
    {"{\n  \"welcomeShown\": true,\n}", "trailing comma at line 3 column 1", ""},
};

TEST(SettingsForms, WhereTextAndValueFormsDiffer) {
    for (const auto& c : kSplit) {
        SCOPED_TRACE(c.json);
        auto from_text = settings_from_text(c.json);
        // When an error is expected but the text reads, the comparison uses an empty string in
        // place of the message, so the row fails normally without calling error() on a success.
        if (c.text_error.empty())
            EXPECT_TRUE(from_text.has_value()) << from_text.error();
        else
            EXPECT_EQ((from_text ? std::string() : from_text.error()), c.text_error);

        // With exceptions switched off, malformed input gives a discarded value. That happens for
        // the rows with trailing characters after {} and for the trailing comma; their empty
        // value_error is then never looked at.
        auto parsed = nlohmann::json::parse(c.json, nullptr, false);
        if (parsed.is_discarded()) continue;  // not JSON to the page's parser either
        auto from_value = settings_from_value(parsed);
        if (c.value_error.empty())
            EXPECT_TRUE(from_value.has_value()) << from_value.error();
        else
            EXPECT_EQ((from_value ? std::string() : from_value.error()), c.value_error);
    }
}

// The messages after the prefix are those of the value reader, so they carry no line or column.
TEST(SettingsArg, WrapsEveryMessageForTheCommand) {
    using nlohmann::json;
    EXPECT_EQ(read_settings_arg(json::parse(R"({"settings":null})")).error(),
              "invalid args `settings` for command `set_settings`: invalid type: null, expected "
              "struct Settings");
    // A missing key is reported differently from a null one: here the argument itself is absent,
    // whereas null above reaches the record reader and fails there as a wrong type.
    EXPECT_EQ(read_settings_arg(json::parse("{}")).error(),
              "invalid args `settings` for command `set_settings`: command set_settings missing "
              "required key settings");
    EXPECT_EQ(read_settings_arg(json::parse(R"({"settings":)" + twenty_values() + "}")).error(),
              "invalid args `settings` for command `set_settings`: invalid length 20, expected "
              "fewer elements in array");
    // A partial record is accepted here too, with the members it leaves out taken from the
    // defaults.
    auto ok = read_settings_arg(json::parse(R"({"settings":{"welcomeShown":true}})"));
    ASSERT_TRUE(ok.has_value());
    Settings expected;
    expected.welcomeShown = true;
    EXPECT_EQ(*ok, expected);
}

}  // namespace
}  // namespace kelpmoor_lib::settings
