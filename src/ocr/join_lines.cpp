/*
 * Joins recognised lines into one string, either verbatim or as flowing text. For flowing text
 * each line is trimmed by decoding its UTF-8 one scalar value at a time, and the end of the text
 * gathered so far decides how the next line is attached.
 */
#include "ocr/join_lines.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelpmoor_lib::ocr {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

struct Decoded {
    char32_t c;
    std::size_t length;
};

// The scalar value starting at i; invalid bytes count as one non-space unit.
Decoded decode_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80           ? 1
                    : (b >> 5) == 0x6  ? 2
                    : (b >> 4) == 0xE  ? 3
                    : (b >> 3) == 0x1E ? 4
                                       : 0;
    // A stray continuation byte or a sequence cut off by the end of the string advances by one
    // byte, so the callers' loops always move on and never read past the end.
    if (n == 0 || i + n > s.size()) return {0xFFFD, 1};
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont >> 6) != 0x2) return {0xFFFD, 1};
        // Each continuation byte adds six bits: C3 A4 starts as 3 and becomes (3 << 6) | 0x24 =
        // 0xE4.
        c = (c << 6) | (cont & 0x3F);
    }
    return {c, n};
}

}  // namespace

std::string trim_unicode_space(const std::string& text) {
    const std::string_view s = text;
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto d = decode_at(s, begin);
        if (!is_white_space(d.c)) break;
        begin += d.length;
    }
    // The end of the last non-space scalar value.
    std::size_t end = begin;
    // Scans forwards because a white space character can take several bytes, which cannot be
    // judged singly from the back. Spaces between words are passed over, as the next non-space
    // moves end beyond them. Text of white space alone leaves end at begin, giving an empty
    // string.
    for (std::size_t i = begin; i < s.size();) {
        const auto d = decode_at(s, i);
        i += d.length;
        if (!is_white_space(d.c)) end = i;
    }
    return std::string(s.substr(begin, end - begin));
}

std::string join_ocr_lines(const std::vector<std::string>& lines, bool remove_line_breaks) {
    std::string text;
    if (!remove_line_breaks) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) text += '\n';
            text += lines[i];
        }
        return text;
    }
    for (const auto& line : lines) {
        // Blank lines at the start add no separator, since text is still empty.
        if (!text.empty()) {
            if (text.back() == '-')
                text.pop_back();
            else
                text += ' ';
        }
        text += trim_unicode_space(line);
    }
    return text;
}

}  // namespace kelpmoor_lib::ocr
