/*
 * Reads strict JSON straight from a text with one forward cursor, pos_, and builds no tree.
 * Callers pull: peek tells the kind from the first byte, then scalar, skip or an enter call
 * consumes the value. first_ holds one flag per open container, telling whether a comma is due,
 * and colon_pending_ remembers that a key was given but its colon not yet read. So after next_key
 * the member's value has to be read or skipped before the next key is asked for, and finish comes
 * last. After a failure the cursor stays where the fault was met.
 */
#include "wire/text_source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "wire/utf8.hpp"

namespace kelpmoor_lib::wire {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string TextSource::at(std::size_t index, std::string message) const {
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return fmt::format("{} at line {} column {}", message, line, column);
}

// pos_ is the index of the next unread byte, which makes it also the number of bytes already read.
std::string TextSource::at_last(std::string message) const { return at(pos_, std::move(message)); }

std::string TextSource::at_next(std::string message) const {
    // One more byte is counted to reach the unread one; at the end of the text there is none, so
    // the position stays on the last byte.
    return at(std::min(pos_ + 1, text_.size()), std::move(message));
}

void TextSource::skip_whitespace() {
    while (!at_end()) {
        const char c = current();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++pos_;
    }
}

std::string TextSource::at_closing(std::string message) const {
    // The closing bracket has just been consumed, so pos_ already lies past it.
    return at(pos_, std::move(message));
}

// Brings the cursor to the first byte of a value. The colon is read here and not in next_key, so a
// message made right after a key, such as a duplicate field, still points at the key's closing
// quotation mark.
Result<void> TextSource::prepare() {
    if (colon_pending_) {
        skip_whitespace();
        if (at_end()) return std::unexpected(at_next("EOF while parsing an object"));
        if (current() != ':') return std::unexpected(at_next("expected `:`"));
        ++pos_;
        colon_pending_ = false;
    }
    skip_whitespace();
    return {};
}

Result<void> TextSource::finish() {
    skip_whitespace();
    if (!at_end()) return std::unexpected(at_next("trailing characters"));
    return {};
}

// Consumes a pending colon and whitespace but nothing of the value, so it can be called again with
// the same result. One byte decides: `txt` counts as Boolean here and fails later in read_literal.
Result<Kind> TextSource::peek() {
    if (auto ok = prepare(); !ok) return std::unexpected(std::move(ok.error()));
    if (at_end()) return std::unexpected(at_next("EOF while parsing a value"));
    switch (current()) {
        case 'n':
            return Kind::Null;
        case 't':
        case 'f':
            return Kind::Boolean;
        case '"':
            return Kind::String;
        case '[':
            return Kind::Array;
        case '{':
            return Kind::Object;
        default:
            if (current() == '-' || is_digit(current())) return Kind::Number;
            return std::unexpected(at_next("expected value"));
    }
}

Result<void> TextSource::read_literal(std::string_view rest) {
    for (char expected : rest) {
        if (at_end()) return std::unexpected(at_next("EOF while parsing a value"));
        // The wrong byte is left unread, so at_next points at it.
        if (current() != expected) return std::unexpected(at_next("expected ident"));
        ++pos_;
    }
    return {};
}

// Nothing is checked after the value: `nullx` reads as null, and the `x` is refused by whichever
// call next looks for a comma, a bracket or the end.
Result<Scalar> TextSource::scalar() {
    auto kind = peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    Scalar s;
    switch (*kind) {
        case Kind::Null:
            ++pos_;
            if (auto ok = read_literal("ull"); !ok) return std::unexpected(std::move(ok.error()));
            return s;
        case Kind::Boolean: {
            // Taken before the cursor moves, because the first letter is all that tells the two
            // words apart.
            const bool value = current() == 't';
            ++pos_;
            if (auto ok = read_literal(value ? "rue" : "alse"); !ok)
                return std::unexpected(std::move(ok.error()));
            s.type = Scalar::Type::Boolean;
            s.boolean = value;
            return s;
        }
        case Kind::String: {
            auto text = read_string();
            if (!text) return std::unexpected(std::move(text.error()));
            s.type = Scalar::Type::String;
            s.text = std::move(*text);
            return s;
        }
        case Kind::Number:
            return read_number();
        default:
            // An array or object starts here; its bracket stays unread.
            return std::unexpected(at_next("expected value"));
    }
}

// Walks the JSON number grammar first to find where the literal ends, then converts it: integers
// exactly where they fit, all else as a double. The cursor must be on a minus sign or a digit, as
// peek ensures.
Result<Scalar> TextSource::read_number() {
    const std::size_t start = pos_;
    const bool negative = current() == '-';
    if (negative) ++pos_;
    if (at_end()) return std::unexpected(at_next("EOF while parsing a value"));
    if (current() == '0') {
        ++pos_;
        // A leading zero has to stand alone: `0` and `0.5` pass, `01` is refused at the 1.
        if (!at_end() && is_digit(current())) return std::unexpected(at_next("invalid number"));
    } else if (is_digit(current())) {
        while (!at_end() && is_digit(current())) ++pos_;
    } else {
        // Reached for a minus sign without a digit after it, as in `-x`.
        return std::unexpected(at_next("invalid number"));
    }
    const std::size_t int_end = pos_;
    bool is_float = false;
    if (!at_end() && current() == '.') {
        is_float = true;
        ++pos_;
        if (at_end()) return std::unexpected(at_next("EOF while parsing a value"));
        if (!is_digit(current())) return std::unexpected(at_next("invalid number"));
        while (!at_end() && is_digit(current())) ++pos_;
    }
    if (!at_end() && (current() == 'e' || current() == 'E')) {
        // An exponent alone makes a float, so `1e2` is Float 100.0 and not Unsigned 100.
        is_float = true;
        ++pos_;
        if (!at_end() && (current() == '+' || current() == '-')) ++pos_;
        if (at_end()) return std::unexpected(at_next("EOF while parsing a value"));
        if (!is_digit(current())) return std::unexpected(at_next("invalid number"));
        while (!at_end() && is_digit(current())) ++pos_;
    }
    const std::string_view literal = text_.substr(start, pos_ - start);

    Scalar s;
    if (!is_float) {
        const std::string_view digits =
            text_.substr(negative ? start + 1 : start, int_end - (negative ? start + 1 : start));
        uint64_t magnitude = 0;
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        // Digits beyond 18446744073709551615 do not fit; such a literal falls through to the float
        // conversion below.
        if (res.ec == std::errc()) {
            if (!negative) {
                s.type = Scalar::Type::Unsigned;
                s.u = magnitude;
                return s;
            }
            // "-0" and integers below the signed range read as floats.
            if (magnitude != 0 &&
                magnitude <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) {
                s.type = Scalar::Type::Signed;
                // 9223372036854775808 has no positive int64_t counterpart to negate, so the
                // minimum is given directly.
                s.i = magnitude == static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                          ? std::numeric_limits<int64_t>::min()
                          : -static_cast<int64_t>(magnitude);
                return s;
            }
        }
    }
    double value = 0.0;
    // The whole literal is converted, sign included, so `-0` becomes -0.0.
    const auto res = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // std::from_chars reports too large and too small with the same code and leaves value
    // untouched, so the literal itself has to tell which it was.
    if (res.ec == std::errc::result_out_of_range) {
        // Tiny values round to zero; huge ones are refused. Decide by the decimal exponent.
        const auto e_pos = literal.find_first_of("eE");
        long exponent = 0;
        if (e_pos != std::string_view::npos) {
            std::string_view e = literal.substr(e_pos + 1);
            const bool neg_e = !e.empty() && e.front() == '-';
            if (!e.empty() && (e.front() == '-' || e.front() == '+')) e.remove_prefix(1);
            long parsed = 0;
            const auto er = std::from_chars(e.data(), e.data() + e.size(), parsed);
            parsed = er.ec == std::errc() ? parsed : std::numeric_limits<long>::max() / 2;
            exponent = neg_e ? -parsed : parsed;
        }
        // Position of the first non-zero digit relative to the decimal point.
        const std::string_view mant = literal.substr(0, e_pos);
        // Counts integer digits from the first non-zero one, or minus the zeros after the point: 3
        // for `123`, -2 for `0.001`. The number is then 0.ddd times ten to the power lead +
        // exponent.
        long lead = 0;
        const auto dot = mant.find('.');
        const std::string_view int_part = mant.substr(negative ? 1 : 0, dot - (negative ? 1 : 0));
        const auto nz = int_part.find_first_not_of('0');
        if (nz != std::string_view::npos) {
            lead = static_cast<long>(int_part.size() - nz);
        } else if (dot != std::string_view::npos) {
            const auto frac = mant.substr(dot + 1);
            const auto fnz = frac.find_first_not_of('0');
            // With no non-zero digit at all, a hugely negative lead steers the sum towards zero.
            lead = fnz == std::string_view::npos ? std::numeric_limits<long>::min() / 2
                                                 : -static_cast<long>(fnz);
        }
        // The sign of the sum is enough, as both limits of a double lie far from 1: `1e400` gives
        // 1 + 400 and is refused, `1e-400` gives 1 - 400 and becomes zero.
        if (lead + exponent > 0) return std::unexpected(at_last("number out of range"));
        value = negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || !std::isfinite(value)) {
        return std::unexpected(at_last("number out of range"));
    }
    s.type = Scalar::Type::Float;
    s.f = value;
    return s;
}

// Serves both keys and string values. The cursor must be on the opening quotation mark and ends
// just past the closing one; the result holds the decoded text, with escapes resolved.
Result<std::string> TextSource::read_string() {
    ++pos_;  // the opening quotation mark
    std::string out;
    while (true) {
        if (at_end()) return std::unexpected(at_next("EOF while parsing a string"));
        const char c = current();
        ++pos_;
        if (c == '"') break;
        // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
        // control characters. The byte is already consumed, hence at_last.
        if (static_cast<unsigned char>(c) < 0x20)
            return std::unexpected(
                at_last("control character (\\u0000-\\u001F) found while parsing a string"));
        // Other bytes are copied as they are; their UTF-8 form is checked once, after the loop.
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at_end()) return std::unexpected(at_next("EOF while parsing a string"));
        const char e = current();
        ++pos_;
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                // Reads exactly four hex digits, either half of a pair, shifting in four bits
                // each: 00e9 gives 0xE9. The cursor moves before the digit is judged, so at_last
                // points at the bad one.
                auto read_hex = [this]() -> Result<uint32_t> {
                    uint32_t v = 0;
                    for (int i = 0; i < 4; ++i) {
                        if (at_end()) return std::unexpected(at_next("EOF while parsing a string"));
                        const int h = hex_value(current());
                        ++pos_;
                        if (h < 0) return std::unexpected(at_last("invalid escape"));
                        v = (v << 4) | static_cast<uint32_t>(h);
                    }
                    return v;
                };
                auto first = read_hex();
                if (!first) return std::unexpected(std::move(first.error()));
                uint32_t cp = *first;
                // A low surrogate may come only as the second half, so one standing first is
                // refused.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return std::unexpected(at_last("lone leading surrogate in hex escape"));
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (text_.substr(pos_, 2) != "\\u")
                        return std::unexpected(at_last("unexpected end of hex escape"));
                    pos_ += 2;
                    auto second = read_hex();
                    if (!second) return std::unexpected(std::move(second.error()));
                    if (*second < 0xDC00 || *second > 0xDFFF)
                        return std::unexpected(at_last("lone leading surrogate in hex escape"));
                    // Each half carries ten bits: for D83D DE00, 0x3D shifted by ten is 0xF400,
                    // plus 0x200 and 0x10000 gives 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default:
                return std::unexpected(at_last("invalid escape"));
        }
    }
    // Escapes always add whole sequences, so checking the result checks the raw bytes.
    if (!is_valid_utf8(out)) return std::unexpected(at_last("invalid unicode code point"));
    return out;
}

// Shared start of objects and arrays; each success pushes one entry that must be popped when the
// container closes.
Result<void> TextSource::enter(char open) {
    if (auto ok = prepare(); !ok) return std::unexpected(std::move(ok.error()));
    if (at_end() || current() != open) return std::unexpected(at_next("expected value"));
    // first_ has one entry per open container, so its size is the nesting depth. This limit also
    // bounds the recursion in skip.
    if (first_.size() >= kMaxDepth) return std::unexpected(at_next("recursion limit exceeded"));
    ++pos_;
    // True means no member has been met yet, so no comma is due.
    first_.push_back(true);
    return {};
}

Result<void> TextSource::enter_object() { return enter('{'); }
Result<void> TextSource::enter_array() { return enter('['); }

Result<std::optional<std::string>> TextSource::next_key() {
    skip_whitespace();
    if (at_end()) return std::unexpected(at_next("EOF while parsing an object"));
    if (current() == '}') {
        // Closing consumes the bracket and drops this container's entry, which makes the enclosing
        // container's flag the current one again.
        ++pos_;
        first_.pop_back();
        return std::nullopt;
    }
    // Every member but the first needs a comma before it. A `}` straight after that comma gets its
    // own message, while `{,` fails below because a comma is no key.
    if (!first_.back()) {
        if (current() != ',') return std::unexpected(at_next("expected `,` or `}`"));
        ++pos_;
        skip_whitespace();
        if (at_end()) return std::unexpected(at_next("EOF while parsing a value"));
        if (current() == '}') return std::unexpected(at_next("trailing comma"));
    }
    if (current() != '"') return std::unexpected(at_next("key must be a string"));
    auto key = read_string();
    if (!key) return std::unexpected(std::move(key.error()));
    // From here a comma is due before the next key, and the colon is left for whatever reads the
    // value.
    first_.back() = false;
    colon_pending_ = true;
    return std::optional<std::string>(std::move(*key));
}

// Moves up to an element without reading it. For `[1,2]` the first call stops at 1, the second
// takes the comma and stops at 2, the third takes the bracket and gives false. The caller has to
// consume the element in between.
Result<bool> TextSource::next_element() {
    skip_whitespace();
    if (at_end()) return std::unexpected(at_next("EOF while parsing a list"));
    if (current() == ']') {
        ++pos_;
        first_.pop_back();
        return false;
    }
    if (!first_.back()) {
        if (current() != ',') return std::unexpected(at_next("expected `,` or `]`"));
        ++pos_;
        skip_whitespace();
        if (at_end()) return std::unexpected(at_next("EOF while parsing a value"));
        if (current() == ']') return std::unexpected(at_next("trailing comma"));
    }
    first_.back() = false;
    return true;
}

std::string TextSource::too_many_elements(std::string_view) {
    // next_element has stopped at the first byte of the surplus element, so at_next names that
    // byte. The expectation has no place in this form's message.
    return at_next("trailing characters");
}

// Walks the value with the same calls a reader would use, so bad escapes, numbers out of range and
// excess depth fail here too. Keys are dropped unseen, so a key repeated inside a skipped object
// is not reported.
Result<void> TextSource::skip() {
    auto kind = peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind == Kind::Object) {
        if (auto ok = enter_object(); !ok) return ok;
        while (true) {
            auto key = next_key();
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) return {};
            if (auto ok = skip(); !ok) return ok;
        }
    }
    if (*kind == Kind::Array) {
        if (auto ok = enter_array(); !ok) return ok;
        while (true) {
            auto more = next_element();
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return {};
            if (auto ok = skip(); !ok) return ok;
        }
    }
    auto s = scalar();
    if (!s) return std::unexpected(std::move(s.error()));
    return {};
}

Result<std::string> TextSource::enter_enum_object() {
    if (auto ok = enter_object(); !ok) return std::unexpected(std::move(ok.error()));
    skip_whitespace();
    if (at_end()) return std::unexpected(at_next("EOF while parsing a value"));
    // Testing for the quotation mark first turns `{}` into a failure, and it guarantees that
    // next_key gives a key, which the double dereference below relies on.
    if (current() != '"') return std::unexpected(at_next("expected value"));
    auto key = next_key();
    if (!key) return std::unexpected(std::move(key.error()));
    return std::move(**key);
}

// Call it once the member's value has been consumed. It does not go through next_key, which would
// accept a comma and a second member; here anything but `}` fails.
Result<void> TextSource::leave_enum_object() {
    skip_whitespace();
    if (at_end()) return std::unexpected(at_next("EOF while parsing an object"));
    if (current() != '}') return std::unexpected(at_last("expected value"));
    ++pos_;
    // Undoes the push made by enter, as next_key does for ordinary objects.
    first_.pop_back();
    return {};
}

}  // namespace kelpmoor_lib::wire
