/*
 * Lends fixed-size byte buffers and takes them back for reuse. Each PooledBuffer from take shares
 * ownership of the pool, so the pool outlives its buffers, and destroying or reassigning one puts
 * its bytes back on the free list. The mutex guards that list and the count.
 */
#include "recording/buffer_pool.hpp"

#include <cstring>

namespace kelpmoor_lib::recording {

PooledBuffer& PooledBuffer::operator=(PooledBuffer&& other) noexcept {
    if (this != &other) {
        give_back();
        pool_ = std::move(other.pool_);
        bytes_ = std::move(other.bytes_);
        size_ = other.size_;
    }
    return *this;
}

PooledBuffer::~PooledBuffer() { give_back(); }

void PooledBuffer::give_back() noexcept {
    if (pool_ && bytes_) pool_->put(std::move(bytes_));
    pool_.reset();
}

std::shared_ptr<BufferPool> BufferPool::create(std::size_t buffer_bytes, std::size_t warm) {
    std::shared_ptr<BufferPool> pool(new BufferPool(buffer_bytes));
    for (std::size_t i = 0; i < warm; ++i) {
        auto bytes = std::make_unique_for_overwrite<uint8_t[]>(buffer_bytes);
        // The allocation leaves the memory unwritten; writing it here takes the page faults before
        // the first frame does.
        std::memset(bytes.get(), 0, buffer_bytes);
        pool->free_.push_back(std::move(bytes));
        ++pool->made_;
    }
    return pool;
}

PooledBuffer BufferPool::take() {
    std::unique_ptr<uint8_t[]> bytes;
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            bytes = std::move(free_.back());
            free_.pop_back();
        } else {
            ++made_;
        }
    }
    // Allocated outside the lock, so a slow allocation does not hold up other threads.
    if (!bytes) bytes = std::make_unique_for_overwrite<uint8_t[]>(bytes_);
    return PooledBuffer(shared_from_this(), std::move(bytes), bytes_);
}

std::size_t BufferPool::buffers_made() const {
    std::lock_guard lock(mutex_);
    return made_;
}

void BufferPool::put(std::unique_ptr<uint8_t[]> bytes) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(bytes));
}

}  // namespace kelpmoor_lib::recording
