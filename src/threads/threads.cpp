/*
 * Starts threads in two ways: detached ones, which quit can wait for through a shared count, and
 * joined ones, whose owner keeps the handle. The count rises before a thread is created and falls
 * after its work is destroyed, so wait_at_quit sees no gap in between. QuitHold uses the same
 * count without a thread of its own. Both ways run the work through run_caught, since an exception
 * that left a thread's function would end the process.
 */
#include "threads/threads.hpp"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "logging/log.hpp"

namespace kelpmoor_lib::threads {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::threads";

struct Count {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t waited = 0;
};

// Never destroyed: threads cut off at quit may still finish while the process ends.
Count& count() {
    static auto* c = new Count();
    return *c;
}

void counted() {
    std::lock_guard lock(count().mutex);
    ++count().waited;
}

void finished(AtQuit at_quit) {
    if (at_quit != AtQuit::Waits) return;
    auto& c = count();
    std::lock_guard lock(c.mutex);
    // Waiters are woken just on the step from 1 to 0. Each call needs an earlier counted(), or the
    // unsigned count would wrap.
    if (--c.waited == 0) c.idle.notify_all();
}

}  // namespace

std::expected<void, std::string> start(std::string_view name, std::move_only_function<void()> fn,
                                       AtQuit at_quit) {
    // Counted by the caller: if the new thread did it, a quit could still read 0 before that
    // thread first ran.
    if (at_quit == AtQuit::Waits) counted();
    try {
        // The one detached thread of the program: the count above is how it is waited for.
        std::thread([name = std::string(name), fn = std::move(fn), at_quit]() mutable {
            name_this_thread(name);
            run_caught(name, fn);
            // What the work holds goes before it counts as finished: whoever waited for it
            // (a quit) may then destroy what those holdings point at.
            fn = nullptr;
            finished(at_quit);
        }).detach();
    } catch (const std::system_error& e) {
        // No thread will take back the count from above, so it is taken back here.
        finished(at_quit);
        return std::unexpected(std::string(e.what()));
    }
    return {};
}

void name_this_thread(std::string_view name) {
    // pthread_setname_np rejects a longer name outright, so it is cut first: "recording-encoder"
    // becomes "recording-encod".
    const std::string shown(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), shown.c_str());
}

void run_caught(std::string_view name, std::move_only_function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        KM_LOG_ERROR(kTarget, "{}: {}", name, e.what());
    } catch (...) {
        KM_LOG_ERROR(kTarget, "{}: unbekannter Fehler", name);
    }
}

bool wait_at_quit(std::chrono::milliseconds limit) {
    auto& c = count();
    std::unique_lock lock(c.mutex);
    // With a count of 0 this returns true at once; at the limit it returns whether the count is 0
    // by then.
    return c.idle.wait_for(lock, limit, [&] { return c.waited == 0; });
}

std::size_t running_at_quit() {
    auto& c = count();
    std::lock_guard lock(c.mutex);
    return c.waited;
}

static_assert(std::is_same_v<pthread_t, unsigned long>, "JoinedThread keeps a pthread_t");

std::expected<JoinedThread, std::string> JoinedThread::start(std::string_view name,
                                                             std::move_only_function<void()> fn,
                                                             std::size_t stack_bytes) {
    struct Start {
        std::string name;
        std::move_only_function<void()> fn;
    };
    // On the heap, because the new thread may still read it after this call has returned.
    auto job = std::make_unique<Start>(Start{std::string(name), std::move(fn)});
    pthread_attr_t attr;
    ::pthread_attr_init(&attr);
    int rc = stack_bytes ? ::pthread_attr_setstacksize(&attr, stack_bytes) : 0;
    pthread_t thread{};
    if (rc == 0)
        rc = ::pthread_create(
            &thread, &attr,
            [](void* raw) -> void* {
                std::unique_ptr<Start> start(static_cast<Start*>(raw));
                name_this_thread(start->name);
                run_caught(start->name, start->fn);
                return nullptr;
            },
            job.get());
    ::pthread_attr_destroy(&attr);
    // After a failure job still owns the work and frees it unrun.
    if (rc != 0) return std::unexpected(std::generic_category().message(rc));
    (void)job.release();  // the thread owns it now
    JoinedThread started;
    started.thread_ = thread;
    started.running_ = true;
    return started;
}

JoinedThread& JoinedThread::operator=(JoinedThread&& other) noexcept {
    if (this != &other) {
        // The old thread is waited for first; overwriting its handle would leave it impossible to
        // join.
        join();
        thread_ = other.thread_;
        running_ = std::exchange(other.running_, false);
    }
    return *this;
}

void JoinedThread::join() {
    // Cleared before the wait, so a later call or the destructor does not join the same thread
    // twice.
    if (!std::exchange(running_, false)) return;
    ::pthread_join(static_cast<pthread_t>(thread_), nullptr);
}

QuitHold::QuitHold() { counted(); }

QuitHold::~QuitHold() {
    if (held_) finished(AtQuit::Waits);
}

}  // namespace kelpmoor_lib::threads
