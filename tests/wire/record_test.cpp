// Records without defaults, described the way later records are: every key required,
// positional arrays of exact length, numbers by the f64 and u32 rules.
#include "wire/record.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "wire/value_source.hpp"

namespace kelpmoor_lib::wire {
namespace {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    // Pick's defaulted comparison needs this one, and it compares the doubles exactly.
    bool operator==(const Rect&) const = default;
};
// This order is the order of the written members and also of the positional form, so [1,2,3,4]
// fills x, y, width, height. Reordering the entries changes both.
constexpr Field<Rect> kRectFields[] = {field<&Rect::x>("x"), field<&Rect::y>("y"),
                                       field<&Rect::width>("width"),
                                       field<&Rect::height>("height")};
// The last argument is the wording for an array that is too long, as in "invalid length 5,
// expected 4 elements in sequence". An array that is too short is reported with the record's name
// instead.
constexpr Record<Rect> kRect{"Rect", kRectFields, Missing::Required, "4 elements in sequence"};
using RectCodec = RecordCodec<kRect>;

enum class Mode : uint8_t { Area, Window };
// Names are matched to enumerators by position alone, so both lists must keep the same order.
constexpr std::string_view kModeNames[] = {"area", "window"};
constexpr Enum<Mode> kMode{kModeNames};

struct Pick {
    uint32_t id = 0;
    Mode mode = Mode::Area;
    Rect frame;
    bool operator==(const Pick&) const = default;
};
constexpr Field<Pick> kPickFields[] = {field<&Pick::id>("id"),
                                       field<&Pick::mode, EnumCodec<kMode>>("mode"),
                                       field<&Pick::frame, RectCodec>("frame")};
constexpr Record<Pick> kPick{"Pick", kPickFields, Missing::Required};
using PickCodec = RecordCodec<kPick>;

// Whole doubles gain ".0" while the u32 id stays a bare integer, so the field's type decides the
// form, not its value.
TEST(Record, WritesDeclaredOrderCompactly) {
    Pick p{7, Mode::Window, {1, 2.5, 1920, 1e16}};
    EXPECT_EQ(
        write<PickCodec>(p, Layout::Compact).value(),
        R"({"id":7,"mode":"window","frame":{"x":1.0,"y":2.5,"width":1920.0,"height":1e+16}})");
}

TEST(Record, ReadsAnyMemberOrderAndIntegersAsFloats) {
    // The unknown member "extra" is skipped, and the id is the largest u32. The same text goes
    // through the text reader and the parsed-value reader, which must agree.
    const char* text =
        R"({"frame":{"height":4,"width":3,"y":-2,"x":1.5},"extra":[1],"mode":"area","id":4294967295})";
    const Pick expected{4294967295u, Mode::Area, {1.5, -2, 3, 4}};
    EXPECT_EQ(read_text<PickCodec>(text).value(), expected);
    EXPECT_EQ(read_value<PickCodec>(nlohmann::json::parse(text)).value(), expected);
    // Without keys, the outer array and the nested one are both read by position.
    EXPECT_EQ(read_text<PickCodec>(R"([9,"window",[1,2,3,4]])").value(),
              (Pick{9, Mode::Window, {1, 2, 3, 4}}));
}

// The text reader reports the position where it noticed the fault: a missing field at the closing
// brace of its object, a duplicate at the end of the second key. With id missing and frame empty,
// the error names x, because the inner record ends first. The value reader has no positions and
// sees the whole array, so it can give length 5 where the text reader stops at the fifth element,
// column 40.
TEST(Record, RequiredFieldsAndLengths) {
    const struct {
        const char* json;
        const char* text_error;
        const char* value_error;
    } cases[] = {
        {R"({})", "missing field `id` at line 1 column 2", "missing field `id`"},
        {R"({"id":1,"mode":"area","frame":{"x":0,"y":0,"width":0}})",
         "missing field `height` at line 1 column 53", "missing field `height`"},
        {R"({"mode":"area","frame":{}})", "missing field `x` at line 1 column 25",
         "missing field `x`"},
        {R"({"id":1,"mode":"area","frame":null})",
         "invalid type: null, expected struct Rect at line 1 column 34",
         "invalid type: null, expected struct Rect"},
        {R"({"id":5.0,"mode":"area","frame":[]})",
         "invalid type: floating point `5.0`, expected u32 at line 1 column 9",
         "invalid length 0, expected struct Rect with 4 elements"},  // frame sorts first
        {R"({"id":1,"mode":"area","frame":[1,2,"3",4]})",
         R"(invalid type: string "3", expected f64 at line 1 column 38)",
         R"(invalid type: string "3", expected f64)"},
        {R"({"id":1,"mode":"area","frame":[1,2,3]})",
         "invalid length 3, expected struct Rect with 4 elements at line 1 column 37",
         "invalid length 3, expected struct Rect with 4 elements"},
        {R"({"id":1,"mode":"area","frame":[1,2,3,4,5]})", "trailing characters at line 1 column 40",
         "invalid length 5, expected 4 elements in sequence"},
        {R"([1])", "invalid length 1, expected struct Pick with 3 elements at line 1 column 3",
         "invalid length 1, expected struct Pick with 3 elements"},
        {R"({"id":1,"id":2})", "duplicate field `id` at line 1 column 12", "missing field `mode`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto text = read_text<PickCodec>(c.json);
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error(), c.text_error);
        // Parsing keeps one member per key, so the repeated id is gone before this reader runs and
        // the missing mode is reported instead. Each case must be well-formed JSON, or parse
        // throws.
        auto value = read_value<PickCodec>(nlohmann::json::parse(c.json));
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error(), c.value_error);
    }
}

TEST(Record, ListsAndNullableRecords) {
    using Paths = ListCodec<PathCodec>;
    // Paths come through untouched: empty ones are allowed and spaces are not trimmed.
    EXPECT_EQ(read_value<Paths>(nlohmann::json::parse(R"(["", " a ", "/ü"])")).value(),
              (std::vector<std::filesystem::path>{"", " a ", "/ü"}));
    // A lone string is not taken as a list of one.
    EXPECT_EQ(read_value<Paths>(nlohmann::json::parse(R"("/a")")).error(),
              R"(invalid type: string "/a", expected a sequence)");
    // One bad element fails the whole list, and the good path before it is not returned.
    EXPECT_EQ(read_value<Paths>(nlohmann::json::parse(R"(["/a", 5])")).error(),
              "invalid type: integer `5`, expected path string");
    EXPECT_EQ(read_text<Paths>("[]").value(), std::vector<std::filesystem::path>{});

    using Frames = NullableCodec<ListCodec<RectCodec>>;
    // An absent list and an empty one stay distinct: null against [].
    EXPECT_EQ(write<Frames>(std::nullopt, Layout::Compact).value(), "null");
    EXPECT_EQ(write<Frames>(std::vector<Rect>{}, Layout::Compact).value(), "[]");
    EXPECT_EQ(
        write<Frames>(std::vector<Rect>{{0, 0, 1, 1}, {}}, Layout::Compact).value(),
        R"([{"x":0.0,"y":0.0,"width":1.0,"height":1.0},{"x":0.0,"y":0.0,"width":0.0,"height":0.0}])");
    // Whitespace around the null is accepted.
    EXPECT_EQ(read_text<Frames>(" null ").value(), std::nullopt);
}

TEST(Record, EnumerationsOfOneOrTwoNamesListThemPlainly) {
    EXPECT_EQ(expected_one_of(kModeNames), "`area` or `window`");
    constexpr std::string_view one[] = {"only"};
    EXPECT_EQ(expected_one_of(one), "`only`");
}

}  // namespace
}  // namespace kelpmoor_lib::wire
