/*
 * Checks how a calendar time becomes a file name and how a name is split into stem and extension,
 * each with a table of cases run through one loop.
 */
#include "files/file_names.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_folder.hpp"

namespace {
using namespace kelpmoor_lib::files;
namespace fs = std::filesystem;

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 2026 and 3 are stored as 126 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(TimestampedName, PadsEveryFieldAndJoinsWithUm) {
    struct Case {
        std::tm time;
        const char* ext;
        const char* name;
    } cases[] = {
        {at(2026, 3, 3, 9, 5, 7), "png", "Tovrin 2026-03-03 um 09.05.07.png"},
        {at(2026, 12, 31, 23, 59, 59), "mp4", "Tovrin 2026-12-31 um 23.59.59.mp4"},
        {at(987, 1, 1, 0, 0, 0), "jpg", "Tovrin 0987-01-01 um 00.00.00.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(timestamped_name(c.time, c.ext), c.name);
}

TEST(SplitName, SplitsAtTheLastDot) {
    struct Case {
        const char* name;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"Tovrin 2026-03-03 um 09.05.07.png", "Tovrin 2026-03-03 um 09.05.07", "png"},
        {"ohne", "ohne", ""},
        {"archiv.tar.gz", "archiv.tar", "gz"},
    };
    for (const auto& c : cases) {
        SplitName s = split_name(c.name);
        // The dot belongs to neither part: archiv.tar.gz gives archiv.tar and gz, and a name
        // without a dot is all stem.
        EXPECT_EQ(s.stem, c.stem) << c.name;
        EXPECT_EQ(s.ext, c.ext) << c.name;
    }
}

}  // namespace
