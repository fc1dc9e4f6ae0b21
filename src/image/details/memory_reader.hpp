#pragma once
// A read position over bytes in memory, with the semantics a C decoder's stream callbacks
// expect of a file: seeking past the end is allowed, and reading there reads nothing.

#include <cstdint>
#include <span>

namespace kelpmoor_lib::image::details {

class MemoryReader {
  public:
    explicit MemoryReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // Copies up to `wanted` bytes from the position and advances past them; answers how many
    // were copied: 0 at or past the end, -1 only for a negative `wanted`.
    int64_t read(void* out, int64_t wanted);
    // Moves to `offset` from the start, the position or the end (SEEK_SET, SEEK_CUR,
    // SEEK_END) and answers the new position, or UINT64_MAX when it cannot be reached.
    uint64_t seek(uint64_t offset, int whence);
    uint64_t size() const { return bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
    uint64_t pos_ = 0;
};

}  // namespace kelpmoor_lib::image::details
