#pragma once
// Waiting in a test for what another process does: polls until done() holds, at most limit.

#include <chrono>
#include <functional>
#include <thread>

namespace kelpmoor_test {

inline bool wait_for(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

}  // namespace kelpmoor_test
