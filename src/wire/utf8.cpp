/*
 * Validation and repair walk the input with the same step function, so both agree on what is
 * well-formed: a positive result is a sequence to keep, a negative one the number of bytes to
 * replace. Neither kind is ever zero, which is why both loops end. The Latin-1 conversion instead
 * feeds each byte, as a code point, to the encoder at the end. No state is kept between calls.
 */
#include "wire/utf8.hpp"

#include <cstdint>

namespace kelpmoor_lib::wire {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at s[i], or the length of its maximal subpart negated
// (at least 1) when it is ill-formed. Bounds per the Unicode table of well-formed sequences.
int sequence_length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) return 1;
    int need;
    // These bounds narrow the second byte only; later bytes take the full 80 to BF.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;  // overlong below U+0800
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;  // overlong below U+10000
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (overlong only) and F5 upwards can't start a
        // sequence.
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        const std::size_t at = i + static_cast<std::size_t>(k);
        if (at >= s.size()) return -k;
        const uint8_t b = byte(at);
        const uint8_t min = k == 1 ? lo : uint8_t{0x80};
        const uint8_t max = k == 1 ? hi : uint8_t{0xBF};
        // The offending byte isn't counted, so it is read again as a start: E2 41 becomes one
        // replacement, then "A".
        if (b < min || b > max) return -k;
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const int n = sequence_length(bytes, i);
        if (n < 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const int n = sequence_length(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append(kReplacement);
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    // Two bytes per input byte is the most needed, as FF is below 0x800.
    out.reserve(bytes.size() * 2);
    // Without the cast a signed char such as E9 would widen to a huge code point; with it E9
    // becomes C3 A9.
    for (const char c : bytes) append_utf8(out, static_cast<uint8_t>(c));
    return out;
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace kelpmoor_lib::wire
