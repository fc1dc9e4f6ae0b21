#include "wire/utf8.hpp"

#include <gtest/gtest.h>

namespace {

using kelpmoor_lib::wire::is_valid_utf8;
using kelpmoor_lib::wire::latin1_to_utf8;
using kelpmoor_lib::wire::repair_utf8;

// One U+FFFD per maximal subpart of an ill-formed sequence; valid text unchanged. The same
// table decides validity: a text is valid exactly when repair leaves it as it is.
TEST(Utf8, RepairReplacesEachMaximalSubpart) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"Fenster – ü €", "Fenster – ü €"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},      // U+1F600
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},      // U+10FFFF itself is fine
        {"\xEF\xBF\xBD", r},                           // U+FFFD stays one
        {"a\xF0\x9F\x98", "a" + r},                    // truncated four-byte form: one
        {"\xE2\x82z", r + "z"},                        // truncated three-byte form: one
        {"\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC" + r},  // € then a truncated one at the end
        {"\xC3", r},                                   // lone lead at the end
        {"\xE0\x80\x80", r + r + r},                   // overlong three-byte: every byte
        {"\xC0\xAF", r + r},                           // overlong two-byte
        {"\xC1\xBF", r + r},                           // overlong two-byte, highest
        {"\xF0\x8F\xBF\xBF", r + r + r + r},           // overlong four-byte
        {"\xED\xA0\x80", r + r + r},                   // high surrogate
        {"\xED\xBF\xBF", r + r + r},                   // low surrogate
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},              // U+D7FF, just below them
        {"\xF4\x90\x80\x80", r + r + r + r},           // above U+10FFFF
        {"\xF5\x80", r + r},                           // no lead byte at all
        {"\x80x\xFF", r + "x" + r},                    // stray continuation, invalid byte
        {"a\xFF"
         "b",
         "a" + r + "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repair_utf8(c.in), c.out) << c.in;
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
        EXPECT_TRUE(is_valid_utf8(repair_utf8(c.in))) << c.in;
    }
}

TEST(Utf8, Latin1BecomesUtf8) {
    EXPECT_EQ(latin1_to_utf8("Gr\xFC\xDF"
                             "e \xD7"),
              "Grüße ×");
}

}  // namespace
