#pragma once
// Date and time with an offset from UTC, as RFC 3339 writes them:
// 2026-12-16T11:43:12.5+01:00 (T or t, Z or z; seconds up to 60 for a leap second).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kelpmoor_lib::updater {

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint32_t nanosecond = 0;
    int offset_minutes = 0;  // east of UTC

    bool operator==(const DateTime&) const = default;
};

std::expected<DateTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace kelpmoor_lib::updater
