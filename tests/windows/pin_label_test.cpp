/*
 * Checks that a pin label gives back its number as an optional uint32_t, and that any label not of
 * the exact form gives nullopt.
 */
#include "windows/pin_label.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PinLabel, ReadsOnlyAPlainUnsignedNumber) {
    struct Case {
        const char* label;
        std::optional<uint32_t> id;
    };
    // One leading plus and leading zeros are accepted. 4294967295 is the largest uint32_t, so one
    // more must give nullopt, not wrap to 0.
    const Case cases[] = {
        {"pin-7", 7u},
        {"pin-+7", 7u},
        {"pin-0", 0u},
        {"pin-007", 7u},
        {"pin-4294967295", 4294967295u},
        {"pin-", std::nullopt},
        {"pin-+", std::nullopt},
        {"pin-x", std::nullopt},
        {"pin-07a", std::nullopt},
        {"pin-4294967296", std::nullopt},
        {"pin--7", std::nullopt},
        {"pin-+-7", std::nullopt},
        {"pin- 7", std::nullopt},
        {"pin-7 ", std::nullopt},
        {"Pin-7", std::nullopt},
        {"editor", std::nullopt},
        {"pin-++7", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelpmoor_lib::windows::parse_pin_label(c.label), c.id) << c.label;
}

}  // namespace
