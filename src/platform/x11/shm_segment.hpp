#pragma once
// One System V shared-memory segment attached to the X server, the target of fast grabs.
// The segment is marked for removal as soon as both sides are attached, so a crash never
// leaves it behind.

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace kelpmoor_lib::platform::x11 {

class ShmSegment {
  public:
    // A segment of at least bytes, attached on c, its pages touched so the first grab into
    // it is not the slow one. c must outlive the segment.
    static std::expected<ShmSegment, std::string> create(xcb_connection_t* c, std::size_t bytes);

    ShmSegment(ShmSegment&& other) noexcept;
    ShmSegment& operator=(ShmSegment&& other) noexcept;
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ~ShmSegment();

    xcb_shm_seg_t id() const { return seg_; }
    const uint8_t* data() const { return data_; }
    uint8_t* data() { return data_; }  // the grab's pixels, ours to draw on between grabs
    std::size_t size() const { return size_; }

  private:
    ShmSegment(xcb_connection_t* c, xcb_shm_seg_t seg, uint8_t* data, std::size_t size)
        : conn_(c), seg_(seg), data_(data), size_(size) {}
    void release() noexcept;

    xcb_connection_t* conn_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kelpmoor_lib::platform::x11
