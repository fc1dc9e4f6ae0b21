/*
 * Turns percent-encoded text into valid UTF-8 in two passes. percent_decode first collects raw
 * bytes, then repair_utf8 walks them once, copying well-formed sequences and putting a replacement
 * for each ill-formed stretch. The passes stay separate because one character's bytes may come
 * from several escapes.
 */
#include "commands/percent.hpp"

#include <cstdint>
#include <optional>

namespace kelpmoor_lib::commands {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::optional<uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// What a lead byte demands of the bytes after it. Only the first continuation has a lead-specific
// range; later ones accept 80 to BF.
struct Lead {
    int continuations;  // bytes after the lead
    uint8_t low, high;  // allowed range of the first continuation byte
};

// Well-formed sequences as the Unicode standard tabulates them (no overlongs, no
// surrogates, nothing above U+10FFFF).
std::optional<Lead> lead_of(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return Lead{1, 0x80, 0xBF};
    if (b == 0xE0) return Lead{2, 0xA0, 0xBF};
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return Lead{2, 0x80, 0xBF};
    if (b == 0xED) return Lead{2, 0x80, 0x9F};
    if (b == 0xF0) return Lead{3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return Lead{3, 0x80, 0xBF};
    if (b == 0xF4) return Lead{3, 0x80, 0x8F};
    return std::nullopt;
}

}  // namespace

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            out.push_back(bytes[i++]);
            continue;
        }
        const auto lead = lead_of(b);
        // A stray continuation byte, or one that can never lead (C0, C1, F5 and up), costs one
        // replacement by itself.
        if (!lead) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Take continuation bytes while they fit; a shortfall ends the subpart there.
        std::size_t j = i + 1;
        int taken = 0;
        while (taken < lead->continuations && j < n) {
            const auto c = static_cast<uint8_t>(bytes[j]);
            const uint8_t low = taken == 0 ? lead->low : 0x80;
            const uint8_t high = taken == 0 ? lead->high : 0xBF;
            // ED A0 80 stops here at once, as ED allows only 80 to 9F next. ED, A0 and 80 then
            // each become one replacement, three in all.
            if (c < low || c > high) break;
            ++j;
            ++taken;
        }
        if (taken == lead->continuations)
            out.append(bytes.substr(i, j - i));
        else
            out += kReplacement;
        // The byte that broke the sequence is not consumed but examined afresh: in F0 9F 41 the
        // first two bytes give one replacement and 41 is kept as "A". Since j is at least i + 1,
        // the loop always advances.
        i = j;
    }
    return out;
}

std::string percent_decode(std::string_view input) {
    std::string bytes;
    bytes.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Both digits must lie inside the input, so a trailing "%4" is copied literally.
        if (input[i] == '%' && i + 2 < input.size()) {
            const auto hi = hex_digit(input[i + 1]);
            const auto lo = hex_digit(input[i + 2]);
            if (hi && lo) {
                // "%E2" gives 14 * 16 + 2 = 226, the byte E2.
                bytes.push_back(static_cast<char>(*hi * 16 + *lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(input[i]);
    }
    return repair_utf8(bytes);
}

}  // namespace kelpmoor_lib::commands
