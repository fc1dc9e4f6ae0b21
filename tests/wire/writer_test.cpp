/*
 * Drives Writer through its calls and compares the finished text byte for byte. The caller
 * supplies the structure, with a key before each object value and matching begin and end calls,
 * while the Writer adds separators and layout. finish() is called on an rvalue and ends the
 * Writer's use, so each expected text needs a new one.
 */
#include "wire/writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kelpmoor_lib::wire {
namespace {

void write_sample(Writer& w) {
    w.begin_object();
    w.key("a");
    // This value does not fit a signed 64-bit integer or an exact double, so its digits survive
    // only if it is written as unsigned.
    w.u64(std::numeric_limits<uint64_t>::max());
    w.key("b");
    w.begin_array();
    w.i64(-5);
    w.boolean(true);
    // Empty containers stay "{}" and "[]" in the indented layout too, with no line break inside.
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.end_array();
    w.key("c");
    w.begin_object();
    w.key("d");
    w.null();
    w.end_object();
    w.end_object();
}

TEST(Writer, CompactAndIndentedLayouts) {
    Writer compact(Layout::Compact);
    write_sample(compact);
    EXPECT_EQ(std::move(compact).finish().value(),
              R"({"a":18446744073709551615,"b":[-5,true,{},[]],"c":{"d":null}})");

    Writer indented(Layout::Indented);
    write_sample(indented);
    EXPECT_EQ(std::move(indented).finish().value(),
              "{\n  \"a\": 18446744073709551615,\n  \"b\": [\n    -5,\n    true,\n    {},\n"
              "    []\n  ],\n  \"c\": {\n    \"d\": null\n  }\n}");
}

TEST(Writer, EscapesOnlyWhatTheStringRulesAsk) {
    Writer w(Layout::Compact);
    // The length 17 spans the whole literal: twelve single bytes, then a two-byte and a three-byte
    // character. The slash, 0x7f and U+2028 come out unescaped.
    w.string(std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f \xc3\xbc\xe2\x80\xa8", 17));
    EXPECT_EQ(std::move(w).finish().value(),
              "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xc3\xbc\xe2\x80\xa8\"");
}

TEST(Writer, InvalidUtf8PathFailsTheWholeText) {
    Writer ok(Layout::Compact);
    ok.path("/home/ü");
    EXPECT_EQ(std::move(ok).finish().value(), "\"/home/ü\"");

    // path() reports nothing itself; the failure surfaces in finish(), even though the array was
    // closed properly afterwards. The inputs are a stray byte, an overlong form, a surrogate, a
    // value above U+10FFFF and a truncated sequence.
    for (const char* bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\xe2\x82"}) {
        Writer w(Layout::Compact);
        w.begin_array();
        w.path(bad);
        w.end_array();
        EXPECT_EQ(std::move(w).finish().error(), "path contains invalid UTF-8 characters");
    }
}

}  // namespace
}  // namespace kelpmoor_lib::wire
