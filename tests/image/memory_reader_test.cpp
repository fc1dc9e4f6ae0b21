#include "image/details/memory_reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace {

using kelpmoor_lib::image::details::MemoryReader;

// The decoders' C callbacks pass these answers on as a file's would: a read at or past the
// end must read nothing (0), since a C library adds the answer to its byte count.
TEST(MemoryReader, ReadsLikeAFile) {
    const std::array<uint8_t, 4> bytes{1, 2, 3, 4};
    struct Case {
        const char* name;
        uint64_t seek_to;
        int64_t wanted;
        int64_t answer;
    };
    const Case cases[] = {
        {"whole", 0, 4, 4},         {"short at the end", 2, 8, 2}, {"at the end", 4, 8, 0},
        {"past the end", 99, 8, 0}, {"nothing wanted", 1, 0, 0},   {"negative", 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryReader reader(bytes);
        ASSERT_EQ(reader.seek(c.seek_to, SEEK_SET), c.seek_to);
        std::array<uint8_t, 8> out{};
        EXPECT_EQ(reader.read(out.data(), c.wanted), c.answer);
        for (int64_t i = 0; i < c.answer; ++i)
            EXPECT_EQ(out[static_cast<std::size_t>(i)],
                      bytes[c.seek_to + static_cast<uint64_t>(i)]);
    }
}

TEST(MemoryReader, SeeksFromEachOrigin) {
    const std::array<uint8_t, 10> bytes{};
    MemoryReader reader(bytes);
    EXPECT_EQ(reader.seek(3, SEEK_SET), 3u);
    EXPECT_EQ(reader.seek(2, SEEK_CUR), 5u);
    EXPECT_EQ(reader.seek(0, SEEK_END), 10u);
    EXPECT_EQ(reader.seek(UINT64_MAX - 5, SEEK_END), UINT64_MAX);  // would wrap
    EXPECT_EQ(reader.seek(0, 42), UINT64_MAX);
    EXPECT_EQ(reader.seek(0, SEEK_CUR), 10u);  // a refused seek leaves the position
}

}  // namespace
