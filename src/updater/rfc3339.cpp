/*
 * Parses a date and time with its UTC offset in one pass from left to right. A single Reader
 * carries the position through the text, and each of its steps either consumes characters or fails
 * with an English message. The first failure ends the parse, so a DateTime comes back only when
 * the whole text was consumed.
 */
#include "updater/rfc3339.hpp"

#include <fmt/format.h>

namespace kelpmoor_lib::updater {
namespace {

struct Reader {
    std::string_view text;
    std::size_t pos = 0;

    // Takes exactly n ASCII digits and moves pos only on success. The callers ask for at most
    // four, so value cannot overflow an int.
    std::expected<int, std::string> digits(std::size_t n, std::string_view what) {
        if (pos + n > text.size())
            return std::unexpected(fmt::format("the {} component is incomplete", what));
        int value = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = text[pos + i];
            if (c < '0' || c > '9')
                return std::unexpected(fmt::format("the {} component could not be parsed", what));
            value = value * 10 + (c - '0');
        }
        pos += n;
        return value;
    }
    // accepted is a set of alternatives, not a sequence: "Tt" consumes one character, either T or
    // t.
    std::expected<void, std::string> literal(std::string_view accepted, std::string_view after) {
        if (pos >= text.size() || accepted.find(text[pos]) == std::string_view::npos)
            return std::unexpected(fmt::format("a separator is missing after the {}", after));
        ++pos;
        return {};
    }
};

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
// month must already be 1 to 12, because it indexes the table unchecked.
int days_in(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Declares var in the surrounding scope and returns from the surrounding function on an error, so
// it needs a braced block and a fresh name for each use.
#define KM_READ(var, expr) \
    auto var = (expr);     \
    if (!var) return std::unexpected(std::move(var.error()))

std::expected<int, std::string> in_range(int value, int low, int high, std::string_view what) {
    if (value < low || value > high)
        return std::unexpected(fmt::format("the {} component is out of range", what));
    return value;
}

}  // namespace

std::expected<DateTime, std::string> parse_rfc3339(std::string_view text) {
    Reader r{text};
    DateTime t;
    KM_READ(year, r.digits(4, "year"));
    KM_READ(s1, r.literal("-", "year"));
    KM_READ(month, r.digits(2, "month"));
    KM_READ(m, in_range(*month, 1, 12, "month"));
    KM_READ(s2, r.literal("-", "month"));
    KM_READ(day, r.digits(2, "day"));
    // Year and month are settled by now, so the limit fits the month: 2024-02-29 passes,
    // 1900-02-29 does not.
    KM_READ(d, in_range(*day, 1, days_in(*year, *month), "day"));
    KM_READ(s3, r.literal("Tt", "date"));
    KM_READ(hour, r.digits(2, "hour"));
    KM_READ(h, in_range(*hour, 0, 23, "hour"));
    KM_READ(s4, r.literal(":", "hour"));
    KM_READ(minute, r.digits(2, "minute"));
    KM_READ(mi, in_range(*minute, 0, 59, "minute"));
    KM_READ(s5, r.literal(":", "minute"));
    KM_READ(second, r.digits(2, "second"));
    // 60 only as a leap second, which is inserted at the end of a UTC minute 23:59.
    KM_READ(se, in_range(*second, 0, 60, "second"));
    t = DateTime{*year, *month, *day, *hour, *minute, *second, 0, 0};
    if (r.pos < text.size() && text[r.pos] == '.') {
        ++r.pos;
        const std::size_t start = r.pos;
        uint64_t nanos = 0;
        std::size_t count = 0;
        while (r.pos < text.size() && text[r.pos] >= '0' && text[r.pos] <= '9') {
            // Digits after the ninth are consumed but dropped: the fraction is truncated, not
            // rounded, and nanos stays below 1000000000.
            if (count < 9) nanos = nanos * 10 + static_cast<uint64_t>(text[r.pos] - '0');
            ++count;
            ++r.pos;
        }
        if (r.pos == start) return std::unexpected("the subsecond component could not be parsed");
        // Scales a short fraction to nanoseconds: ".5" leaves 5 with count 1, and eight
        // multiplications make it 500000000.
        for (; count < 9; ++count) nanos *= 10;
        t.nanosecond = static_cast<uint32_t>(nanos);
    }
    if (r.pos >= text.size())
        return std::unexpected(std::string("the offset component is missing"));
    const char sign = text[r.pos];
    if (sign == 'Z' || sign == 'z') {
        ++r.pos;
    } else if (sign == '+' || sign == '-') {
        ++r.pos;
        KM_READ(oh, r.digits(2, "offset hour"));
        KM_READ(ohr, in_range(*oh, 0, 23, "offset hour"));
        KM_READ(s6, r.literal(":", "offset hour"));
        KM_READ(om, r.digits(2, "offset minute"));
        KM_READ(omr, in_range(*om, 0, 59, "offset minute"));
        t.offset_minutes = (sign == '-' ? -1 : 1) * (*oh * 60 + *om);
    } else {
        return std::unexpected(std::string("the offset component could not be parsed"));
    }
    if (r.pos != text.size()) return std::unexpected(std::string("unexpected trailing characters"));
    // This has to wait for the offset. Adding 1440 brings a negative remainder back into the day:
    // 00:59:60+01:00 gives 59 - 60 = -1, then 1439, which is 23:59 UTC and accepted.
    if (t.second == 60) {
        // The leap second falls on 23:59 UTC.
        const int utc = ((t.hour * 60 + t.minute - t.offset_minutes) % 1440 + 1440) % 1440;
        if (utc != 23 * 60 + 59)
            return std::unexpected(std::string("the second component is out of range"));
    }
    return t;
}

#undef KM_READ

}  // namespace kelpmoor_lib::updater
