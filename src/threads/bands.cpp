/*
 * Splits a job into numbered bands run by the calling thread and helper threads that are kept for
 * later jobs. run publishes the job under the mutex, raises the generation to wake the helpers and
 * returns once pending is zero. Helpers share ownership of the state, so they can still leave
 * after the crew is destroyed.
 */
#include "threads/bands.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "threads/threads.hpp"

namespace kelpmoor_lib::threads {

struct BandCrew::State {
    std::mutex job_mutex;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    const std::function<void(unsigned)>* job = nullptr;
    uint64_t generation = 0;
    unsigned started = 0;
    unsigned helpers = 0;
    unsigned pending = 0;
    bool gone = false;
};

namespace {

void help(const std::shared_ptr<BandCrew::State>& s, unsigned index) {
    uint64_t seen = 0;
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->wake.wait(lock, [&] { return s->gone || s->generation != seen; });
        if (s->gone) return;
        seen = s->generation;
        // Not needed for this job and not counted in pending, so it must not decrement it.
        if (index > s->helpers) continue;
        const auto* job = s->job;
        lock.unlock();
        (*job)(index);
        lock.lock();
        if (--s->pending == 0) s->done.notify_one();
    }
}

}  // namespace

BandCrew::BandCrew() : state_(std::make_shared<State>()) {}

BandCrew::~BandCrew() {
    {
        std::lock_guard lock(state_->mutex);
        state_->gone = true;
    }
    state_->wake.notify_all();
}

void BandCrew::run(unsigned bands, const std::function<void(unsigned)>& band) {
    if (bands == 0) return;
    State& s = *state_;
    // The state describes a single job, so runs take turns; a band must not call run on its own
    // crew.
    std::lock_guard one_job(s.job_mutex);
    unsigned helpers = 0;
    {
        std::lock_guard lock(s.mutex);
        // New helpers start while the mutex is held, so they cannot see the previous job.
        while (s.started + 1 < bands &&
               start(
                   "bands", [state = state_, index = s.started + 1] { help(state, index); },
                   AtQuit::CutOff))
            ++s.started;
        helpers = std::min(bands - 1, s.started);
        s.job = &band;
        s.helpers = helpers;
        s.pending = helpers;
        ++s.generation;
    }
    s.wake.notify_all();
    band(0);
    // The caller takes what the helpers cannot: with 4 bands and 2 helpers, they run 1 and 2, the
    // caller 0 and 3.
    for (unsigned i = helpers + 1; i < bands; ++i) band(i);
    std::unique_lock lock(s.mutex);
    // Helpers call band through a bare pointer, so run must not return before they finish.
    s.done.wait(lock, [&] { return s.pending == 0; });
    s.job = nullptr;
}

}  // namespace kelpmoor_lib::threads
