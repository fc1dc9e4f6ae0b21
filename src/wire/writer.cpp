/*
 * Builds the text by appending to one string as the calls arrive. A stack with one entry per open
 * container decides where commas and line breaks go, and a flag set by key() tells the following
 * value that its separator is already written. Failures are only recorded, so callers can go on
 * writing and learn of them from finish(). Begin and end calls must balance, since the stack is
 * read without a check.
 */
#include "wire/writer.hpp"

#include <charconv>
#include <cmath>

#include "wire/float_format.hpp"
#include "wire/utf8.hpp"

namespace kelpmoor_lib::wire {

void append_quoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : s) {
        // Unsigned, because with a signed char every non-ASCII byte would be negative and pass for
        // a control character below.
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (b < 0x20) {
                    out += "\\u00";
                    out += kHex[b >> 4];
                    out += kHex[b & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void Writer::newline() {
    if (layout_ != Layout::Indented) return;
    out_ += '\n';
    // Indents by the containers open now, so with two open the line starts with four spaces.
    out_.append(levels_.size() * 2, ' ');
}

void Writer::before_value() {
    // The comma and line break stand before the key, so its value adds none.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    auto& level = levels_.back();
    if (level.has_items) out_ += ',';
    level.has_items = true;
    newline();
}

void Writer::begin_object() {
    before_value();
    out_ += '{';
    // Pushed only after before_value(), which must put the comma in the parent's level, not in
    // this one.
    levels_.push_back({false, false});
}

void Writer::key(std::string_view key) {
    auto& level = levels_.back();
    if (level.has_items) out_ += ',';
    level.has_items = true;
    newline();
    append_quoted(out_, key);
    out_ += layout_ == Layout::Indented ? ": " : ":";
    after_key_ = true;
}

void Writer::end_object() {
    const bool had_items = levels_.back().has_items;
    // Popping before the line break sets the closing brace at the depth of the line that opened
    // it. An empty object skips the break and stays {}.
    levels_.pop_back();
    if (had_items) newline();
    out_ += '}';
}

void Writer::begin_array() {
    before_value();
    out_ += '[';
    levels_.push_back({true, false});
}

void Writer::end_array() {
    const bool had_items = levels_.back().has_items;
    levels_.pop_back();
    if (had_items) newline();
    out_ += ']';
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

void Writer::u64(uint64_t v) {
    before_value();
    // The longest 64-bit values take 20 characters, sign included, and to_chars adds no
    // terminator.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
}

void Writer::i64(int64_t v) {
    before_value();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
}

void Writer::f64(double v) {
    if (!std::isfinite(v)) {
        // null() does its own before_value(); calling that here as well would write a second comma
        // in an array.
        null();
        return;
    }
    before_value();
    out_ += format_f64(v);
}

void Writer::string(std::string_view s) {
    before_value();
    append_quoted(out_, s);
}

void Writer::path(std::string_view native_path) {
    if (!is_valid_utf8(native_path)) {
        fail(std::string(kInvalidPath));
        null();  // keeps the structure whole; finish() reports the failure anyway
        return;
    }
    string(native_path);
}

void Writer::fail(std::string message) {
    if (!error_) error_ = std::move(message);
}

// Moves the text or the error out, so the writer is spent afterwards. Containers still open aren't
// closed here.
std::expected<std::string, std::string> Writer::finish() && {
    if (error_) return std::unexpected(std::move(*error_));
    return std::move(out_);
}

}  // namespace kelpmoor_lib::wire
