#pragma once
// The JSON writer for every record the program writes: compact (the page) or indented by two
// spaces (the settings file). Strings get exactly the RFC 8259 escapes (quotation mark, reverse
// solidus, control characters as \b \t \n \f \r or a lower-case \u00xx); everything else,
// non-ASCII included, is written raw. Not thread-safe; one writer per text.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpmoor_lib::wire {

enum class Layout { Compact, Indented };

class Writer {
  public:
    explicit Writer(Layout layout) : layout_(layout) { out_.reserve(128); }

    void begin_object();
    void key(std::string_view key);  // then exactly one value
    void end_object();
    void begin_array();
    void end_array();

    void null();
    void boolean(bool v);
    void u64(uint64_t v);
    void i64(int64_t v);
    void f64(double v);  // NaN and infinities become null
    // The bytes of s, escaped; s is expected to be valid UTF-8 (see path()).
    void string(std::string_view s);
    // A path as a string; a path that is not valid UTF-8 makes the whole text fail.
    void path(std::string_view native_path);

    // Marks the text as failed; the first message wins and finish() returns it.
    void fail(std::string message);

    // The finished text, or the first failure; no partial text ever leaves the writer.
    std::expected<std::string, std::string> finish() &&;

  private:
    struct Level {
        bool array;
        bool has_items;
    };
    void before_value();
    void newline();

    Layout layout_;
    std::string out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
    std::optional<std::string> error_;
};

// Appends s as a quoted JSON string with the escapes above (also used for messages).
void append_quoted(std::string& out, std::string_view s);

inline constexpr std::string_view kInvalidPath = "path contains invalid UTF-8 characters";

}  // namespace kelpmoor_lib::wire
