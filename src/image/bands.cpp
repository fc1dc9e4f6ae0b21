#include "image/bands.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "threads/threads.hpp"

namespace kelpmoor_lib::image {
namespace {

// Never destroyed, so workers may still wait on it while static destructors run.
class Crew {
  public:
    static Crew& get() {
        static auto* crew = new Crew();
        return *crew;
    }

    void run(unsigned n, const std::function<void(unsigned)>& job) {
        std::lock_guard one_job(job_mutex_);
        unsigned helpers = 0;
        {
            std::lock_guard lock(mutex_);
            while (started_ + 1 < n && start_worker()) {
            }
            helpers = std::min(n - 1, started_);
            job_ = &job;
            helpers_ = helpers;
            pending_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        job(0);
        for (unsigned i = helpers + 1; i < n; ++i) job(i);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
        job_ = nullptr;
    }

  private:
    Crew() = default;

    // Called with mutex_ held. The crew's threads live as long as the process.
    bool start_worker() {
        if (!threads::start(
                "bands", [this, index = started_ + 1] { work(index); }, threads::AtQuit::CutOff))
            return false;
        ++started_;
        return true;
    }

    void work(unsigned index) {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (index > helpers_) continue;
            const auto* job = job_;
            lock.unlock();
            (*job)(index);
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::mutex job_mutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* job_ = nullptr;
    uint64_t generation_ = 0;
    unsigned started_ = 0;
    unsigned helpers_ = 0;
    unsigned pending_ = 0;
};

}  // namespace

void run_bands(unsigned bands, const std::function<void(unsigned)>& band) {
    Crew::get().run(std::clamp(bands, 1u, kMaxBands), band);
}

RowRange band_rows(uint32_t height, unsigned bands, unsigned i) {
    const uint32_t base = height / bands;
    const uint32_t extra = height % bands;
    return {i * base + std::min<uint32_t>(i, extra), base + (i < extra ? 1 : 0)};
}

unsigned band_count() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxBands); }

}  // namespace kelpmoor_lib::image
