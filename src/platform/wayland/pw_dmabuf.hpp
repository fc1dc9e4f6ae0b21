#pragma once
// A DMA-BUF a PipeWire producer shares, mapped for reading by the CPU. Only linear buffers are
// asked for, so the mapping holds plain rows. PipeWire maps shared memory itself, DMA-BUF not.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace kelpmoor_lib::platform::wayland {

// The layout of a buffer that is plain rows (drm's DRM_FORMAT_MOD_LINEAR).
inline constexpr uint64_t kLinearModifier = 0;

class DmaBufMapping {
  public:
    // Maps size bytes of fd from offset on, read-only; fails (errno's text) when the buffer
    // cannot be mapped, as a GPU's own memory often cannot.
    static std::expected<DmaBufMapping, std::string> map(int fd, std::size_t offset,
                                                         std::size_t size);
    DmaBufMapping(DmaBufMapping&& other) noexcept;
    DmaBufMapping& operator=(DmaBufMapping&& other) noexcept;
    DmaBufMapping(const DmaBufMapping&) = delete;
    DmaBufMapping& operator=(const DmaBufMapping&) = delete;
    ~DmaBufMapping();

    const uint8_t* data() const { return data_; }

    // Brackets a read, so the device's writes are visible to it. A buffer that knows no such
    // bracket (memory that is not a device's) reads as it is.
    void begin_read() const;
    void end_read() const;

  private:
    DmaBufMapping(int fd, void* base, std::size_t length, const uint8_t* data)
        : fd_(fd), base_(base), length_(length), data_(data) {}
    void sync(uint64_t flags) const;

    int fd_ = -1;  // the producer's, not ours: it stays open while the buffer exists
    void* base_ = nullptr;
    std::size_t length_ = 0;
    const uint8_t* data_ = nullptr;
};

}  // namespace kelpmoor_lib::platform::wayland
