#pragma once
// Reused frame buffers. A 4K frame written into fresh memory pays a page fault per page
// (measured 120-240 ms against 8 ms warm), so frames come from a pool and go back to it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kelpmoor_lib::recording {

class BufferPool;

// One buffer of the pool's size; back in the pool when destroyed.
class PooledBuffer {
  public:
    PooledBuffer() = default;
    PooledBuffer(PooledBuffer&&) noexcept = default;
    PooledBuffer& operator=(PooledBuffer&& other) noexcept;
    PooledBuffer(const PooledBuffer&) = delete;
    PooledBuffer& operator=(const PooledBuffer&) = delete;
    ~PooledBuffer();

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

  private:
    friend class BufferPool;
    PooledBuffer(std::shared_ptr<BufferPool> pool, std::unique_ptr<uint8_t[]> bytes,
                 std::size_t size)
        : pool_(std::move(pool)), bytes_(std::move(bytes)), size_(size) {}
    void give_back() noexcept;

    std::shared_ptr<BufferPool> pool_;
    std::unique_ptr<uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

class BufferPool : public std::enable_shared_from_this<BufferPool> {
  public:
    // warm buffers are made and touched now, so the first frames are not the slow ones.
    static std::shared_ptr<BufferPool> create(std::size_t buffer_bytes, std::size_t warm);

    // A free buffer, or a new one when all are out. Any thread.
    PooledBuffer take();
    std::size_t buffers_made() const;

  private:
    friend class PooledBuffer;
    explicit BufferPool(std::size_t bytes) : bytes_(bytes) {}
    void put(std::unique_ptr<uint8_t[]> bytes);

    const std::size_t bytes_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<uint8_t[]>> free_;
    std::size_t made_ = 0;
};

}  // namespace kelpmoor_lib::recording
