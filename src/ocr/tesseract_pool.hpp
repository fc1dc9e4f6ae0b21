#pragma once
// A fixed set of worker threads, each owning one Tesseract engine (the engine is not
// thread-safe). An engine is made on its thread's first task or warm-up and then kept, cleared
// between images. Threads start on first use.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ocr/text_engine.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::ocr {

class TesseractPool final : public TextEngine {
  public:
    // languages is asked once per engine, on that engine's thread, when it is made
    // (e.g. "deu+eng"). threads 0 means min(4, cores). The threads start through runner, which
    // outlives the pool.
    TesseractPool(threads::Runner& runner, std::function<std::string()> languages,
                  std::size_t threads = 0);
    ~TesseractPool() override;
    TesseractPool(const TesseractPool&) = delete;
    TesseractPool& operator=(const TesseractPool&) = delete;

    std::size_t parallelism() const override { return threads_; }
    void warm_up() override;
    std::expected<void, OcrError> ready() override;
    std::expected<BandLines, OcrError> recognize(const std::vector<GreyImage>& bands) override;

  private:
    struct Job;
    struct Task {
        Job* job;
        std::size_t index;
    };
    void start_threads();  // mutex_ held
    void run_thread();

    threads::Runner& runner_;
    const std::function<std::string()> languages_;
    const std::size_t threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    uint64_t warm_generation_ = 0;
    bool stop_ = false;
    std::vector<threads::JoinedThread> workers_;
};

// min(4, cores), at least 1.
std::size_t default_engine_count();

}  // namespace kelpmoor_lib::ocr
