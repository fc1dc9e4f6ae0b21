/*
 * Decodes %XX escapes under two rules built on escaped_byte: one gives up at the first broken
 * escape, the other keeps its percent sign as text and repairs the result to valid UTF-8.
 */
#include "wire/percent.hpp"

#include "wire/utf8.hpp"

namespace kelpmoor_lib::wire {
namespace {

// The byte of the escape at text[i] ("%XX"), or -1 when none stands there.
int escaped_byte(std::string_view text, std::size_t i) {
    // Both digits must lie inside the text: in "a%2" the second would be at index 3, past the end,
    // so the result is -1.
    if (text[i] != '%' || i + 2 >= text.size()) return -1;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace

std::optional<std::string> decode_command_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            out.push_back(path[i]);
            continue;
        }
        const int byte = escaped_byte(path, i);
        if (byte < 0) return std::nullopt;
        out.push_back(static_cast<char>(byte));
        i += 2;
    }
    return out;
}

std::string decode_params_header(std::string_view header) {
    std::string bytes;
    bytes.reserve(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        const int byte = escaped_byte(header, i);
        if (byte < 0) {
            // Just this one byte is copied and scanning resumes right after it, so "%%41" gives
            // "%A".
            bytes.push_back(header[i]);
            continue;
        }
        bytes.push_back(static_cast<char>(byte));
        i += 2;
    }
    // Repair waits until all bytes are decoded, since one character may be spread over several
    // escapes.
    return repair_utf8(bytes);
}

}  // namespace kelpmoor_lib::wire
