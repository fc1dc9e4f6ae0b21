#include "actions/workers.hpp"

#include <system_error>
#include <thread>

namespace kelpmoor_lib::actions {

Workers::Start Workers::start(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return Start::Closed;
        ++running_;
    }
    auto done = [this] {
        std::lock_guard lock(mutex_);
        if (--running_ == 0) idle_.notify_all();
    };
    try {
        // Detached but counted: wait_idle is how the program waits for it.
        std::thread([work = std::move(work), done] {
            try {
                work();
            } catch (...) {
                // work reports its own failures; nothing may leave the thread.
            }
            done();
        }).detach();
    } catch (const std::system_error&) {
        done();
        return Start::NoThread;
    }
    return Start::Started;
}

void Workers::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

bool Workers::wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

std::size_t Workers::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace kelpmoor_lib::actions
