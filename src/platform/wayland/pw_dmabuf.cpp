#include "platform/wayland/pw_dmabuf.hpp"

#include <linux/dma-buf.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kelpmoor_lib::platform::wayland {

std::expected<DmaBufMapping, std::string> DmaBufMapping::map(int fd, std::size_t offset,
                                                             std::size_t size) {
    if (fd < 0 || size == 0) return std::unexpected(std::string("kein Puffer"));
    // mmap wants a page-aligned offset: map from the page the data starts in.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t start = offset - offset % page;
    const std::size_t length = size + (offset - start);
    void* base = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
    if (base == MAP_FAILED) return std::unexpected(std::string(std::strerror(errno)));
    return DmaBufMapping(fd, base, length, static_cast<const uint8_t*>(base) + (offset - start));
}

DmaBufMapping::DmaBufMapping(DmaBufMapping&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      base_(std::exchange(other.base_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

DmaBufMapping& DmaBufMapping::operator=(DmaBufMapping&& other) noexcept {
    if (this != &other) {
        if (base_) munmap(base_, length_);
        fd_ = std::exchange(other.fd_, -1);
        base_ = std::exchange(other.base_, nullptr);
        length_ = std::exchange(other.length_, 0);
        data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
}

DmaBufMapping::~DmaBufMapping() {
    if (base_) munmap(base_, length_);
}

void DmaBufMapping::sync(uint64_t flags) const {
    dma_buf_sync sync{};
    sync.flags = flags;
    // ENOTTY: memory that is no device's needs no bracket; other failures leave the read to
    // show what the memory holds, which is all a failed bracket could give.
    while (ioctl(fd_, DMA_BUF_IOCTL_SYNC, &sync) < 0 && (errno == EINTR || errno == EAGAIN)) {
    }
}

void DmaBufMapping::begin_read() const { sync(DMA_BUF_SYNC_START | DMA_BUF_SYNC_READ); }

void DmaBufMapping::end_read() const { sync(DMA_BUF_SYNC_END | DMA_BUF_SYNC_READ); }

}  // namespace kelpmoor_lib::platform::wayland
