/*
 * Parses semantic versions strictly, writes them back as text and orders them. Parsing reads the
 * three numbers through a shared position, then splits what is left at the first plus sign into
 * pre-release and build identifiers, which stay strings. Comparison goes through the fields in
 * order of weight and stops at the first difference. Since identifiers are compared as digit
 * strings, numeric ones may be longer than any integer type holds.
 */
#include "updater/semver.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace kelpmoor_lib::updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return !s.empty() && std::ranges::all_of(s, is_digit); }

// Reads one decimal number at pos and leaves pos on the first character after it. After an error
// pos may have moved, so the caller has to give up the parse.
std::expected<uint64_t, std::string> number(std::string_view text, std::size_t& pos,
                                            std::string_view what) {
    if (pos >= text.size())
        return std::unexpected(
            fmt::format("unexpected end of input while parsing {} version number", what));
    if (!is_digit(text[pos]))
        return std::unexpected(fmt::format(
            "unexpected character '{}' while parsing {} version number", text[pos], what));
    const std::size_t start = pos;
    uint64_t value = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        const auto digit = static_cast<uint64_t>(text[pos] - '0');
        // Tests before multiplying, so value never wraps: with value 1844674407370955161 a next
        // digit 5 still fits and gives UINT64_MAX, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return std::unexpected(
                fmt::format("value of {} version number exceeds u64::MAX", what));
        value = value * 10 + digit;
        ++pos;
    }
    // A lone 0 is valid; 01 is not.
    if (pos - start > 1 && text[start] == '0')
        return std::unexpected(fmt::format("invalid leading zero in {} version number", what));
    return value;
}

// Splits part at its dots. An empty part, a leading or trailing dot and two dots in a row all
// produce an empty segment and fail, so a successful result holds at least one identifier. That
// lets an empty list in SemVer mean that the part is absent.
std::expected<std::vector<std::string>, std::string> identifiers(std::string_view part,
                                                                 std::string_view what,
                                                                 bool numeric_zeros_allowed) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto dot = part.find('.', start);
        const auto ident = part.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (ident.empty())
            return std::unexpected(fmt::format("empty identifier segment in {}", what));
        for (char c : ident)
            if (!is_ident_char(c))
                return std::unexpected(
                    fmt::format("unexpected character '{}' while parsing {}", c, what));
        // Applies to purely numeric identifiers: 01 is refused, 0 and 0a pass.
        if (!numeric_zeros_allowed && ident.size() > 1 && ident[0] == '0' && all_digits(ident))
            return std::unexpected(fmt::format("invalid leading zero in {}", what));
        out.emplace_back(ident);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

// Numeric identifiers by value (leading zeros aside), below alphanumeric ones.
std::strong_ordering compare_ident(std::string_view a, std::string_view b, bool digits_written) {
    const bool na = all_digits(a), nb = all_digits(b);
    if (na && nb) {
        // Without leading zeros, the longer digit string is the larger number, and strings of
        // equal length order bytewise as their values do. An identifier of zeros alone finds no
        // other digit, so min turns npos into its size and leaves an empty string, the smallest
        // value.
        const auto ta = a.substr(std::min(a.find_first_not_of('0'), a.size()));
        const auto tb = b.substr(std::min(b.find_first_not_of('0'), b.size()));
        if (ta.size() != tb.size()) return ta.size() <=> tb.size();
        if (auto c = ta.compare(tb); c != 0) return c <=> 0;
        // Reached with equal values only: 1 against 01 is less when digits_written is set and
        // equal otherwise.
        return digits_written ? a.size() <=> b.size() : std::strong_ordering::equal;
    }
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_list(const std::vector<std::string>& a,
                                  const std::vector<std::string>& b, bool digits_written) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (auto c = compare_ident(a[i], b[i], digits_written); c != nullptr) return c;
    return a.size() <=> b.size();
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
    SemVer v;
    std::size_t pos = 0;
    auto major = number(text, pos, "major");
    if (!major) return std::unexpected(major.error());
    // The separator belongs to the number after it, so each round consumes a dot and then a
    // number. A text such as "1.2" therefore fails as an unexpected end while parsing patch.
    for (auto [field, what] : {std::pair{&v.minor, "minor"}, std::pair{&v.patch, "patch"}}) {
        if (pos >= text.size())
            return std::unexpected(
                fmt::format("unexpected end of input while parsing {} version number", what));
        if (text[pos] != '.')
            return std::unexpected(fmt::format("unexpected character '{}' after {} version number",
                                               text[pos], field == &v.minor ? "major" : "minor"));
        ++pos;
        auto n = number(text, pos, what);
        if (!n) return std::unexpected(n.error());
        *field = *n;
    }
    v.major = *major;
    auto rest = text.substr(pos);
    if (rest.empty()) return v;
    if (rest[0] != '-' && rest[0] != '+')
        return std::unexpected(
            fmt::format("unexpected character '{}' after patch version number", rest[0]));
    // The first plus sign starts the build part, so hyphens after it belong to build identifiers.
    // A second plus sign is refused there as an invalid character.
    const auto plus = rest.find('+');
    if (rest[0] == '-') {
        // The count leaves out the leading hyphen: in "-rc.1+b" plus is 5, so four characters from
        // index 1 give "rc.1".
        auto pre = identifiers(rest.substr(1, plus == std::string_view::npos ? plus : plus - 1),
                               "pre-release identifier", false);
        if (!pre) return std::unexpected(pre.error());
        v.pre = std::move(*pre);
    }
    if (plus != std::string_view::npos) {
        auto build = identifiers(rest.substr(plus + 1), "build metadata", true);
        if (!build) return std::unexpected(build.error());
        v.build = std::move(*build);
    }
    return v;
}

// A text of nothing but v ends up empty and fails in parse_semver.
std::expected<SemVer, std::string> parse_release_version(std::string_view text) {
    while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    return parse_semver(text);
}

// Empty lists leave out their mark as well, since parse_semver refuses a bare "-" or "+".
std::string to_string(const SemVer& v) {
    auto out = fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
    if (!v.pre.empty()) out += fmt::format("-{}", fmt::join(v.pre, "."));
    if (!v.build.empty()) out += fmt::format("+{}", fmt::join(v.build, "."));
    return out;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != nullptr) return c;
    if (auto c = a.minor <=> b.minor; c != nullptr) return c;
    if (auto c = a.patch <=> b.patch; c != nullptr) return c;
    // Handled before the lists, because compare_list would rank the empty list lowest, the reverse
    // of what a release needs against its pre-releases.
    if (a.pre.empty() != b.pre.empty())
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto c = compare_list(a.pre, b.pre, false); c != nullptr) return c;
    return compare_list(a.build, b.build, true);
}

}  // namespace kelpmoor_lib::updater
