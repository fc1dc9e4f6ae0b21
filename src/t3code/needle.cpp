/*
 * Turns the window setting into a lower-cased search text and looks for it in the listed windows,
 * whose names pass through the same lower_case so that both sides compare alike.
 */
#include "t3code/needle.hpp"

#include <glib.h>

#include "ocr/join_lines.hpp"

namespace kelpmoor_lib::t3code {

std::string lower_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // Moves on by one byte only, so valid text after a bad byte is still lowered: A, 0xFF,
            // B becomes a, 0xFF, b.
            out += *p++;  // not UTF-8: kept as it is
            continue;
        }
        if (c == 0x130) {
            out += "i\u0307";  // İ has no one-character lower case
        } else {
            char buf[6];
            out.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(g_unichar_tolower(c), buf)));
        }
        p = g_utf8_next_char(p);
    }
    return out;
}

std::string t3_needle(std::string_view setting) {
    auto trimmed = ocr::trim_unicode_space(std::string(setting));
    if (trimmed.empty()) trimmed = kDefaultWindow;
    return lower_case(trimmed);
}

std::optional<std::size_t> find_target(const std::vector<capture::WindowInfo>& windows,
                                       std::string_view needle) {
    // Both names of a window are tried before the next window, so a title match higher up beats an
    // application match below it.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (lower_case(windows[i].app).find(needle) != std::string::npos) return i;
        if (lower_case(windows[i].title).find(needle) != std::string::npos) return i;
    }
    return std::nullopt;
}

}  // namespace kelpmoor_lib::t3code
