#include "shell/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "logging/log.hpp"

namespace kelpmoor_lib::shell {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::shell";

// One queue drained by one idle source at a time keeps every task in posting order, so a
// later run_on_main sees the effects of an earlier post.
struct MainQueue {
    std::mutex mutex;
    std::deque<MainTask> tasks;
    bool open = false;
    bool ended = false;
    bool scheduled = false;
    std::atomic<std::thread::id> main_id{};
};

// Never destroyed: workers may post while static destructors run.
MainQueue& queue() {
    static auto* q = new MainQueue();
    return *q;
}

gboolean drain(gpointer) {
    auto& q = queue();
    std::deque<MainTask> batch;
    {
        std::lock_guard lock(q.mutex);
        batch.swap(q.tasks);
        q.scheduled = false;
    }
    for (auto& task : batch) {
        try {
            task();
        } catch (const std::exception& e) {
            KM_LOG_ERROR(kTarget, "main-loop task failed: {}", e.what());
        } catch (...) {
            KM_LOG_ERROR(kTarget, "main-loop task failed");
        }
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

bool is_main_thread() { return queue().main_id.load() == std::this_thread::get_id(); }

bool post_to_main(MainTask fn) {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    if (q.ended) return false;
    q.tasks.push_back(std::move(fn));
    if (q.open && !q.scheduled) {
        q.scheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
    }
    return true;
}

namespace detail {

void start_main_queue() {
    auto& q = queue();
    q.main_id.store(std::this_thread::get_id());
    std::lock_guard lock(q.mutex);
    q.open = true;
    if (!q.tasks.empty() && !q.scheduled) {
        q.scheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
    }
}

void end_main_queue() {
    auto& q = queue();
    std::deque<MainTask> dropped;
    {
        std::lock_guard lock(q.mutex);
        q.ended = true;
        dropped.swap(q.tasks);
    }
    // Destroyed outside the lock: a dropped run_on_main task breaks its promise here.
    dropped.clear();
}

}  // namespace detail
}  // namespace kelpmoor_lib::shell
