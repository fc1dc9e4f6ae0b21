#include "image/details/memory_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kelpmoor_lib::image::details {

int64_t MemoryReader::read(void* out, int64_t wanted) {
    if (wanted < 0) return -1;
    // Past the end is a short read of nothing, never -1: libtiff adds the answer to its byte
    // count and zeroes the rest of its buffer from there, so -1 wrote before the buffer.
    if (pos_ >= bytes_.size()) return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(wanted), bytes_.size() - pos_);
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<int64_t>(n);
}

uint64_t MemoryReader::seek(uint64_t offset, int whence) {
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = pos_;
    else if (whence == SEEK_END)
        base = bytes_.size();
    else if (whence != SEEK_SET)
        return UINT64_MAX;
    if (offset > UINT64_MAX - 1 - base) return UINT64_MAX;
    pos_ = base + offset;
    return pos_;
}

}  // namespace kelpmoor_lib::image::details
