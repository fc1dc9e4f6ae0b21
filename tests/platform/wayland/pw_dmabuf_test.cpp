// A shared DMA-BUF mapped for reading, with memfd memory standing in for a device's buffer.

#include "platform/wayland/pw_dmabuf.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using kelpmoor_lib::platform::wayland::DmaBufMapping;

// Maps a memory file through DmaBufMapping and checks the bytes that come back. One test reads at
// several offsets and compares with the same slice of the written pattern; the other hands over
// descriptors that mmap refuses and expects an error.
struct MapCase {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

TEST(DmaBufMapping, ReadsTheBytesFromTheOffsetOn) {
    const MapCase cases[] = {
        {"from the start", 0, 64},
        {"from inside the first page", 100, 64},
        {"from a later page, not on its start", 3 * 4096 + 17, 300},
    };
    const int fd = memfd_create("dmabuf-test", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> bytes(5 * 4096);
    // Without i / 251 the pattern would repeat every 256 bytes, so all pages would be alike and a
    // mapping of the wrong page would pass.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto mapped = DmaBufMapping::map(fd, c.offset, c.size);
        ASSERT_TRUE(mapped) << mapped.error();
        mapped->begin_read();  // memfd knows no bracket: reads as it is
        EXPECT_EQ(std::vector<uint8_t>(mapped->data(), mapped->data() + c.size),
                  std::vector<uint8_t>(bytes.begin() + static_cast<long>(c.offset),
                                       bytes.begin() + static_cast<long>(c.offset + c.size)));
        mapped->end_read();
    }
    close(fd);
}

TEST(DmaBufMapping, FailsOnABufferThatCannotBeMapped) {
    const int fd = memfd_create("dmabuf-test", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    // Opening the memfd again through /proc gives a second descriptor with its own access mode.
    // mmap needs one open for reading, so this one fails although the memory is there.
    const int write_only =
        open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(write_only, 0);
    EXPECT_FALSE(DmaBufMapping::map(write_only, 0, 4096));
    EXPECT_FALSE(DmaBufMapping::map(-1, 0, 4096));
    close(write_only);
    close(fd);
}

}  // namespace
