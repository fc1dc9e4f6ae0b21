/*
 * Feeds literal JSON texts to TextSource and compares the outcome with exact messages, positions
 * and scalar types. The first three tests go through syntax_error(), which turns a parse into one
 * string, empty when the text is accepted. The last test calls scalar() directly, since it looks
 * at the value read and not just at success. A fresh TextSource is built for each text, so no
 * position or depth carries over between cases.
 */
#include "wire/text_source.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelpmoor_lib::wire {
namespace {

// Reads one whole text as an arbitrary value; the message of the first fault.
std::string syntax_error(std::string_view text) {
    // skip() reads one value of whatever kind and finish() then refuses leftovers. The order
    // matters: "{} x" passes skip() and fails only in finish(), while "[1,]" is reported by skip()
    // and finish() is never asked.
    TextSource s(text);
    if (auto ok = s.skip(); !ok) return ok.error();
    if (auto ok = s.finish(); !ok) return ok.error();
    return "";
}

// Columns count from 1 and start again after a line feed; a carriage return does not start a line.
// An unexpected character is reported at its own column: in "[1 2]" the 2 is the fourth byte. At
// the end of input the column is that of the last byte read, so "[1," gives 3 and an empty text
// gives 0.
TEST(TextSource, SyntaxFaultsWithTheirPositions) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\tb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
         "column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"nul1", "expected ident at line 1 column 4"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"[\n  1,\n  ]", "trailing comma at line 3 column 3"},
        {"{\n\"a\":\n x}", "expected value at line 3 column 2"},
        {"\r\n[1,\r\n?]", "expected value at line 3 column 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(syntax_error(c.text), c.error) << c.text;
}

// Edge cases that must not become errors: an integer one past the 64-bit range, an exponent so
// small that the value underflows (1e400 is refused, 1e-400 is not), a surrogate pair, and a
// repeated key, which skipping does not object to.
TEST(TextSource, AcceptsEveryValidShape) {
    for (const char* ok : {"0", "-0", "-0.0e-0", "1E+2", "18446744073709551616", "1e-400", "true",
                           "null", "\"\\u00e9\\ud83d\\ude00\\/\"", "\"ü\"", " [ ] ", "{ }",
                           "[{\"a\":[{}],\"a\":null}]", "\t\n\r 1 \t\n\r"})
        EXPECT_EQ(syntax_error(ok), "") << ok;
}

TEST(TextSource, NestingIsBounded) {
    // Column 128 is the first bracket past a limit of 127, so changing kMaxDepth also means
    // changing this expected message.
    const std::size_t limit = TextSource::kMaxDepth;
    EXPECT_EQ(syntax_error(std::string(limit, '[') + std::string(limit, ']')), "");
    EXPECT_EQ(syntax_error(std::string(limit + 1, '[') + std::string(limit + 1, ']')),
              "recursion limit exceeded at line 1 column 128");
    // Far deeper input fails the same way instead of exhausting the stack.
    EXPECT_EQ(syntax_error(std::string(1'000'000, '[')).substr(0, 24), "recursion limit exceeded");
}

// The type follows the spelling first and the range second. A fraction or exponent makes a Float
// even when the value is whole, as in 1e2. Plain integers stay exact up to 18446744073709551615
// and down to -9223372036854775808, and one step beyond either end becomes a Float. "-0" is a
// Float too, because an integer could not keep the sign.
TEST(TextSource, NumbersAreClassifiedAsTheirTextSays) {
    const struct {
        const char* text;
        Scalar::Type type;
        const char* described;
    } cases[] = {
        {"5", Scalar::Type::Unsigned, "integer `5`"},
        {"18446744073709551615", Scalar::Type::Unsigned, "integer `18446744073709551615`"},
        {"18446744073709551616", Scalar::Type::Float, "floating point `1.8446744073709552e+19`"},
        {"-1", Scalar::Type::Signed, "integer `-1`"},
        {"-9223372036854775808", Scalar::Type::Signed, "integer `-9223372036854775808`"},
        {"-9223372036854775809", Scalar::Type::Float, "floating point `-9.223372036854776e+18`"},
        {"-0", Scalar::Type::Float, "floating point `-0.0`"},
        {"5.0", Scalar::Type::Float, "floating point `5.0`"},
        {"1e2", Scalar::Type::Float, "floating point `100.0`"},
        {"-1e-400", Scalar::Type::Float, "floating point `-0.0`"},
        {"\"a\\\"b\\n\"", Scalar::Type::String, "string \"a\\\"b\\n\""},
        {"false", Scalar::Type::Boolean, "boolean `false`"},
        {"null", Scalar::Type::Null, "null"},
    };
    for (const auto& c : cases) {
        TextSource s(c.text);
        auto scalar = s.scalar();
        // ASSERT leaves the test at once, so the dereferences below never touch a missing scalar.
        // The message is built only on failure, when error() has something to return.
        ASSERT_TRUE(scalar.has_value()) << c.text << ": " << scalar.error();
        EXPECT_EQ(scalar->type, c.type) << c.text;
        EXPECT_EQ(describe(*scalar), c.described);
    }
}

}  // namespace
}  // namespace kelpmoor_lib::wire
