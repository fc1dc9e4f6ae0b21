#include "wire/percent.hpp"

#include <gtest/gtest.h>

namespace {

using kelpmoor_lib::wire::decode_command_path;
using kelpmoor_lib::wire::decode_params_header;
using namespace std::string_literals;

TEST(DecodeCommandPath, DecodesStrictlyToBytes) {
    struct Case {
        std::string_view in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"export_image", "export_image"},
        {"shot_png%20", "shot_png "},
        {"%C3%bc", "\xC3\xBC"},
        {"plugin%3Aevent%7Clisten", "plugin:event|listen"},
        {"plugin:event|listen", "plugin:event|listen"},
        {"a%00b", "a\0b"s},
        {"a+b", "a+b"},    // a path, not a form: "+" stays
        {"%2541", "%41"},  // decoded once only
        {"%FF", "\xFF"s},  // bytes, not checked for UTF-8: no such command exists anyway
        {"", ""},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"x%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%%41", std::nullopt},
        {"%4g", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_command_path(c.in), c.out) << c.in;
}

// The header keeps what is no escape and repairs the bytes; the contract fixture holds the
// page's cases, these are the ones where the two rules part.
TEST(DecodeParamsHeader, KeepsBrokenEscapesAndRepairsTheBytes) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string_view in;
        std::string out;
    } cases[] = {
        {"%7B%22a%22%3A1%7D", R"({"a":1})"},
        {"%", "%"},
        {"x%4", "x%4"},
        {"%%41", "%A"},
        {"a+b", "a+b"},
        {"%C3%bc", "ü"},
        {"%E0%80%80", r + r + r},  // overlong: every byte
        {"%F0%9F%98x", r + "x"},   // truncated: one
        {"%FF", r},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_params_header(c.in), c.out) << c.in;
}

}  // namespace
