#pragma once
// UTF-8 as the rest of the program needs it: strict validity (no overlong forms, no
// surrogates, nothing above U+10FFFF) and repair of bytes from outside (window titles, the
// parameters header, notification texts). One rule for all of them, the Unicode table of
// well-formed sequences; GLib's g_utf8_make_valid counts replacements differently
// (F0 9F 98 gives three there), hence our own.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelpmoor_lib::wire {

// True when bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The bytes as valid UTF-8: each maximal subpart of an ill-formed sequence becomes one U+FFFD
// (the Unicode recommendation, as browsers decode). Valid input comes back unchanged.
std::string repair_utf8(std::string_view bytes);

// ISO 8859-1 (the X11 STRING type) to UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// Appends the code point (at most U+10FFFF, no surrogate) in UTF-8.
void append_utf8(std::string& out, uint32_t code_point);

// The value of a hexadecimal digit (either case), or -1 for any other character; for the
// escapes that spell bytes and code points in hex (%XX, \uXXXX).
inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kelpmoor_lib::wire
