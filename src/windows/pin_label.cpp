/*
 * Strips the prefix and one optional plus sign, then reads the rest as a decimal number, giving up
 * at the first step that fails.
 */
#include "windows/pin_label.hpp"

#include <charconv>

namespace kelpmoor_lib::windows {

std::optional<uint32_t> parse_pin_label(std::string_view label) {
    constexpr std::string_view kPrefix = "pin-";
    if (!label.starts_with(kPrefix)) return std::nullopt;
    auto digits = label.substr(kPrefix.size());
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // from_chars alone would accept a leading "-" and stop at the first non-digit.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "pin-4294967296" overflows and sets ec; "pin-12x" stops early at the "x". Leading zeros
    // pass, so "pin-007" gives 7.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace kelpmoor_lib::windows
