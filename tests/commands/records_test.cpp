// The tagged unions and x-params records in both reader forms.

#include "commands/records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "wire/value_source.hpp"

namespace {

namespace c = kelpmoor_lib::commands;
namespace wire = kelpmoor_lib::wire;

// Runs the value form: the text is parsed to a JSON document first and the codec then reads that.
// Each case text must itself be valid JSON, since parse throws on anything else and the test would
// end there.
std::string value_error(const char* text) {
    auto r = wire::read_value<c::SelectionCodec>(nlohmann::json::parse(text));
    return r ? "ok" : r.error();
}

// The tag may stand anywhere in an object but comes first in an array. Members the chosen variant
// does not use are not checked, so cancel reads with a null rect and a string id. Array lengths in
// the messages leave out the tag: ["area"] has length 0 and ["window",1,2] has length 2. The id
// cases sit on the u32 edge: 4294967295 reads, one more does not.
TEST(Selection, ValueFormCases) {
    const struct {
        const char* json;
        const char* error;  // "ok" when it reads
    } cases[] = {
        {R"({"rect":{"x":1,"y":2,"width":3,"height":4},"kind":"area"})", "ok"},
        {R"({"kind":"cancel","rect":null,"id":"x"})", "ok"},
        {R"({"kind":"window","id":4294967295})", "ok"},
        {R"(["area",[1,2,3,4]])", "ok"},
        {R"(["cancel",1,2,3])", "ok"},
        {R"({"kind":"Area"})",
         "unknown variant `Area`, expected one of `area`, `window`, `cancel`"},
        {R"({"kind":"window","id":4294967296})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"kind":"window","id":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"kind":"window","id":"5"})", "invalid type: string \"5\", expected u32"},
        {R"({"kind":"area","rect":{"x":1,"y":2,"width":3}})", "missing field `height`"},
        {R"({"kind":"area","rect":null})", "invalid type: null, expected struct Rect"},
        // value form: members in byte order, so height is named before width
        {R"({"kind":"area","rect":{"x":1,"y":2,"width":"w","height":"h"}})",
         "invalid type: string \"h\", expected f64"},
        {R"({"kind":"area"})", "missing field `rect`"},
        {R"({})", "missing field `kind`"},
        {R"([])", "missing field `kind`"},
        {R"([5])", "invalid type: integer `5`, expected variant identifier"},
        {R"(["area"])", "invalid length 0, expected struct variant Selection::Area with 1 element"},
        {R"(["window",1,2])", "invalid length 2, expected 1 element in sequence"},
        {R"(["area",[1,2,3]])", "invalid length 3, expected struct Rect with 4 elements"},
        {R"(["area",[1,2,3,4,5]])", "invalid length 5, expected 4 elements in sequence"},
        {R"("area")", "invalid type: string \"area\", expected internally tagged enum Selection"},
    };
    // EXPECT rather than ASSERT lets the later cases run after a mismatch; the JSON text tells
    // which case failed.
    for (const auto& t : cases) EXPECT_EQ(value_error(t.json), t.error) << t.json;
}

TEST(Selection, ReadValuesAreKept) {
    auto area = wire::read_value<c::SelectionCodec>(
        nlohmann::json::parse(R"({"kind":"area","rect":{"x":-1,"y":2.5,"width":3,"height":4}})"));
    // Stops the test here on a failed read, because the lines below dereference the result.
    ASSERT_TRUE(area);
    EXPECT_EQ(area->kind, c::Selection::Kind::Area);
    // A negative and a fractional coordinate both have to come through unchanged.
    EXPECT_EQ(area->rect, (c::Rect{-1, 2.5, 3, 4}));
    auto window = wire::read_value<c::SelectionCodec>(nlohmann::json::parse(R"(["window",7])"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->kind, c::Selection::Kind::Window);
    // In the array form the element after the tag is the id.
    EXPECT_EQ(window->id, 7u);
}

// The columns count from 1 and end on the last character read. The second "kind" spans columns 36
// to 41, so its duplicate is reported at 41, while the duplicate path is reported at 59, the
// target's closing brace. In [1,["copy"],3] the surplus 3 is itself column 13.
TEST(ExportParams, TextFormCasesWithPositions) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"scale":2,"target":{"kind":"saveAs","path":"/a b.png"}})", "ok"},
        {R"({"target":{"path":5,"kind":"copy"},"scale":1})", "ok"},
        {R"([1,["save"]])", "ok"},
        {R"({"scale":1,"target":{"kind":"copy","kind":"save"}})",
         "duplicate field `kind` at line 1 column 41"},
        // Faults of the variant's member are found once the target is read: placed there.
        {R"({"scale":1,"target":{"kind":"saveAs","path":"a","path":"b"}})",
         "duplicate field `path` at line 1 column 59"},
        {R"({"scale":1,"target":{"kind":"move"}})",
         "unknown variant `move`, expected one of `copy`, `save`, `saveAs` at line 1 column 34"},
        {R"({"scale":1,"target":{"kind":"saveAs"}})", "missing field `path` at line 1 column 37"},
        {R"({"scale":1,"target":{"kind":"saveAs","path":1}})",
         "invalid type: integer `1`, expected path string at line 1 column 46"},
        {R"({"scale":1,"target":null})",
         "invalid type: null, expected internally tagged enum ExportTarget at line 1 column 24"},
        {R"({"scale":"1","target":{"kind":"copy"}})",
         "invalid type: string \"1\", expected f64 at line 1 column 12"},
        {R"([1,["copy"],3])", "trailing characters at line 1 column 13"},
    };
    for (const auto& t : cases) {
        // The raw text goes in because a parsed document has no positions and keeps only one of
        // two equal keys, so neither columns nor duplicates could be tested through it.
        auto r = wire::read_text<c::ExportParamsCodec>(t.text);
        EXPECT_EQ(r ? std::string("ok") : r.error(), t.error) << t.text;
    }
}

}  // namespace
