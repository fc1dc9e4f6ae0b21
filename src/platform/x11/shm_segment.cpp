#include "platform/x11/shm_segment.hpp"

#include <fmt/format.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {

std::expected<ShmSegment, std::string> ShmSegment::create(xcb_connection_t* c, std::size_t bytes) {
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0) return std::unexpected(fmt::format("shmget: {}", std::strerror(errno)));
    void* addr = shmat(shmid, nullptr, 0);
    // shmat's failure value, as POSIX defines it.
    if (addr == reinterpret_cast<void*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        const int err = errno;
        shmctl(shmid, IPC_RMID, nullptr);
        return std::unexpected(fmt::format("shmat: {}", std::strerror(err)));
    }
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    auto attached =
        check(c, xcb_shm_attach_checked(c, seg, static_cast<uint32_t>(shmid), 0), "ShmAttach");
    // Both sides hold the segment now (or the server refused it): it goes once they detach.
    shmctl(shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(addr);
        return std::unexpected(attached.error());
    }
    // Fresh pages cost a fault each on first write; paying that here keeps it out of the
    // first capture (measured: 28-36 ms at 1080p otherwise).
    std::memset(addr, 0, bytes);
    return ShmSegment(c, seg, static_cast<uint8_t*>(addr), bytes);
}

ShmSegment::ShmSegment(ShmSegment&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      seg_(std::exchange(other.seg_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ShmSegment& ShmSegment::operator=(ShmSegment&& other) noexcept {
    if (this != &other) {
        release();
        conn_ = std::exchange(other.conn_, nullptr);
        seg_ = std::exchange(other.seg_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ShmSegment::~ShmSegment() { release(); }

void ShmSegment::release() noexcept {
    if (!data_) return;
    if (!xcb_connection_has_error(conn_)) {
        xcb_shm_detach(conn_, seg_);
        xcb_flush(conn_);
    }
    shmdt(data_);
    data_ = nullptr;
}

}  // namespace kelpmoor_lib::platform::x11
