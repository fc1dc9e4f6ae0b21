#include "platform/linux/utf8_repair.hpp"

#include <gtest/gtest.h>

namespace kelpmoor_test {
namespace {

using kelpmoor_lib::platform::x11::latin1_to_utf8;
using kelpmoor_lib::platform::x11::repair_utf8;

// One U+FFFD per maximal subpart of an ill-formed sequence.
TEST(RepairUtf8, ReplacesEachMaximalSubpart) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Fenster – ü €", "Fenster – ü €"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xF0\x9F\x98", "a" + r},   // truncated four-byte sequence: one
        {"\xE2\x82z", r + "z"},       // truncated three-byte sequence: one
        {"\xE0\x80\x80", r + r + r},  // overlong
        {"\xED\xA0\x80", r + r + r},  // surrogate
        {"\xC0\xAF", r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\x80x\xFF", r + "x" + r},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(repair_utf8(c.in), c.out) << c.in;
}

TEST(RepairUtf8, Latin1BecomesUtf8) {
    EXPECT_EQ(latin1_to_utf8("Gr\xFC\xDF"
                             "e"),
              "Grüße");
}

}  // namespace
}  // namespace kelpmoor_test
