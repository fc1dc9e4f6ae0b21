/*
 * Runs a table of inputs through percent_decode and compares each result with the exact bytes
 * expected, or with nullopt where one bad escape refuses the whole input.
 */
#include "shell/percent.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PercentDecode, DecodesStrictlyToBytes) {
    struct Case {
        std::string_view in;
        std::optional<std::string> out;
    };
    using namespace std::string_literals;
    // The s suffix on "a\0b" keeps the NUL and the b; a plain literal would end at the NUL.
    const Case cases[] = {
        {"export_image", "export_image"},
        {"shot_png%20", "shot_png "},
        {"%C3%bc", "\xC3\xBC"},
        {"plugin%3Aevent%7Clisten", "plugin:event|listen"},
        {"plugin:event|listen", "plugin:event|listen"},
        {"a%00b", "a\0b"s},
        {"a+b", "a+b"},    // a path, not a form: "+" stays
        {"%2541", "%41"},  // decoded once only
        {"", ""},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"x%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%%41", std::nullopt},
        {"%4g", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kelpmoor_lib::shell::percent_decode(c.in), c.out) << c.in;
}

}  // namespace
